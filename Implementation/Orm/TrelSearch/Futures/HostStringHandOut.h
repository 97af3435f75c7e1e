#pragma once

#include "Platform/IQelHostString.h"
#include "Platform/IQelObjectCreator.h"
#include "Qel/QelRef.h"

#include <QByteArray>

#include <cstdint>

namespace TrelImpl {

// Turns texts into host string objects through the host's object creator. The creator is looked
// up once on construction and released with this object, so every path lets go of it.
class HostStringHandOut {
public:
    explicit HostStringHandOut(IQelUnknown* host);

    // What the host answered when asked for its object creator.
    QelResult LookupResult() const { return m_LookupResult; }
    bool HasCreator() const { return static_cast<bool>(m_Creator); }

    // A new host string holding `utf8`, into *out with one reference. A string whose SetText
    // fails is released rather than handed out: a caller that sees a failure never releases.
    QelResult HandOut(const QByteArray& utf8, IQelHostString** out);

    // A new host string holding `length` bytes, or null; the host's results are not examined.
    QelRef<IQelHostString> MakeUnchecked(const char* bytes, uint32_t length);

    // The accessors' form: a host without an object creator fails with kQelNullPointer.
    static QelResult HandOutText(IQelUnknown* host, const QByteArray& utf8, IQelHostString** out);

private:
    QelRef<IQelObjectCreator> m_Creator;
    QelResult m_LookupResult = kQelNullPointer;
};

} // namespace TrelImpl
