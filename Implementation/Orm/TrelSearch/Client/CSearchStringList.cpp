#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"

#include "Qel/QelCreateInstance.h"

namespace TrelImpl {

QelResult CSearchStringList::Create(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                    void** out) {
    return QelCreateInstance<CSearchStringList>(host, outer, iid, out);
}

CSearchStringList::CSearchStringList(IQelUnknown* outer) : CQelUnknown(outer) {}

// The list needs nothing from the host, but it is made only for one.
QelResult CSearchStringList::InitializeInstance(IQelUnknown* host) {
    return host ? kQelOk : kQelInvalidArgument;
}

QelResult CSearchStringList::InternalQueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    if (iid == Trel::IID_ISearchStringList) {
        return HandOut(static_cast<Trel::ISearchStringList*>(this), out);
    }
    return CQelUnknown::InternalQueryInterface(iid, out);
}

uint32_t CSearchStringList::GetCount() {
    return static_cast<uint32_t>(m_Strings.size());
}

QelResult CSearchStringList::GetString(uint32_t index, const char16_t** out) {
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
}

QelResult CSearchStringList::AddString(const char16_t* text) {
    if (!text) {
        return kQelInvalidArgument;
    }
    m_Strings.append(QString::fromUtf16(text));
    return kQelOk;
}

} // namespace TrelImpl
