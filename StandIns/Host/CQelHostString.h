#pragma once

#include "Platform/IQelHostString.h"
#include "StandIns/Host/QelHostExport.h"
#include "StandIns/Host/QelHostObject.h"

#include <QByteArray>
#include <QMutex>

// The host's string object: keeps the UTF-8 bytes last given to SetText.
class QEL_HOST_EXPORT CQelHostString : public QelHostObject<IQelHostString> {
public:
    // A new string with one reference.
    static CQelHostString* New() { return new CQelHostString; }

    QelResult QueryInterface(const QelUID& iid, void** out) override;
    QelResult GetText(const char** bytes, uint32_t* length) override;
    QelResult SetText(uint32_t encoding, const char* bytes, uint32_t length) override;

    // A copy of the stored bytes, for hosts and tests.
    QByteArray Text();

private:
    CQelHostString() = default;

    QMutex m_Mutex;
    QByteArray m_Text; // guarded by m_Mutex
};

// Reads back any host string's text (through its interface).
QEL_HOST_EXPORT QByteArray QelHostStringText(IQelHostString* string);
