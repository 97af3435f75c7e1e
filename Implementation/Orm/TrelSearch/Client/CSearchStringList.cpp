#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"

#include "Qel/QelCaught.h"

namespace TrelImpl {

// The list needs nothing from the host, but it is made only for one.
QelResult CSearchStringList::InitializeInstance(IQelUnknown* host) {
    return host ? kQelOk : kQelInvalidArgument;
}

uint32_t CSearchStringList::GetCount() {
    return static_cast<uint32_t>(m_Strings.size());
}

QelResult CSearchStringList::GetString(uint32_t index, const char16_t** out) try {
    if (!out) {
        return kQelInvalidArgument;
    }
    if (index >= GetCount()) {
        return kQelIndexOutOfRange;
    }
    // The entry's own zero-terminated storage, not a copy: no entry is ever written again.
    const QString& entry = m_Strings.at(static_cast<int>(index));
    *out = reinterpret_cast<const char16_t*>(entry.utf16());
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchStringList::AddString(const char16_t* text) try {
    if (!text) {
        return kQelInvalidArgument;
    }
    m_Strings.append(QString::fromUtf16(text));
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

} // namespace TrelImpl
