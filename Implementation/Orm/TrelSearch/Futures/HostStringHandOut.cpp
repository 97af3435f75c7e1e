#include "Implementation/Orm/TrelSearch/Futures/HostStringHandOut.h"

namespace TrelImpl {

HostStringHandOut::HostStringHandOut(IQelUnknown* host) {
    if (host) {
        m_LookupResult = host->QueryInterface(IID_IQelObjectCreator, m_Creator.putVoid());
    }
}

QelResult HostStringHandOut::HandOut(const QByteArray& utf8, IQelHostString** out) {
    *out = nullptr;
    if (!m_Creator) {
        return kQelNullPointer;
    }
    QelRef<IQelHostString> string;
    const QelResult created =
        m_Creator->CreateObject(CLSID_QelHostString, nullptr, IID_IQelHostString, string.putVoid());
    if (QelFailed(created)) {
        return created;
    }
    if (!string) {
        return kQelNullPointer;
    }
    const QelResult stored =
        string->SetText(kQelHostStringUtf8, utf8.constData(), static_cast<uint32_t>(utf8.size()));
    if (QelFailed(stored)) {
        return stored;
    }
    *out = string.detach();
    return stored;
}

QelRef<IQelHostString> HostStringHandOut::MakeUnchecked(const char* bytes, uint32_t length) {
    QelRef<IQelHostString> string;
    if (m_Creator) {
        m_Creator->CreateObject(CLSID_QelHostString, nullptr, IID_IQelHostString, string.putVoid());
    }
    if (string) {
        string->SetText(kQelHostStringUtf8, bytes, length);
    }
    return string;
}

QelResult HostStringHandOut::HandOutText(IQelUnknown* host, const QByteArray& utf8,
                                         IQelHostString** out) {
    HostStringHandOut strings(host);
    if (!strings.HasCreator()) {
        return kQelNullPointer;
    }
    return strings.HandOut(utf8, out);
}

} // namespace TrelImpl
