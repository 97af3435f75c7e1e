#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"

#include "Implementation/Orm/TrelSearch/Futures/HostStringHandOut.h"
#include "Qel/QelCaught.h"

namespace TrelImpl {

QelResult CSearchClientSendXMLFuture::TakeReply(IQelHostString** reply) try {
    if (!reply) {
        return kQelInvalidArgument;
    }
    *reply = nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Replies.empty()) {
        return kQelNoReplyLeft;
    }
    *reply = m_Replies.front().detach();
    m_Replies.pop_front();
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

// The request succeeds even when the host could not make a string for this reply: the reply
// was received, only its copy for the host is missing.
QelResult CSearchClientSendXMLFuture::SetReplyXML(const char* xml, uint32_t length) try {
    if (!HostUnknown()) {
        return kQelNoHostUnknown;
    }
    HostStringHandOut strings(HostUnknown());
    if (!strings.HasCreator()) {
        return kQelNullPointer;
    }
    QelRef<IQelHostString> document = strings.MakeUnchecked(xml, length);
    if (document) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Replies.push_back(std::move(document));
    }
    SetResultCode(kQelOk);
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

// Only a reply that can be read whole is kept for the host: one that breaks off is not taken
// for the answer.
QelResult CSearchClientSendXMLFuture::ContinueReply(ReplyReader& reply, ReplyAction /*action*/) {
    const QelResult readable = RefuseUnreadable(reply);
    if (QelFailed(readable)) {
        return readable;
    }
    return SetReplyXML(reply.Document(), reply.DocumentLength());
}

bool CSearchClientSendXMLFuture::ContinueStrictReply(StrictXmlReader& reply, ReplyAction /*action*/,
                                                     QelResult* result) {
    *result = SetReplyXML(reply.Document(), static_cast<uint32_t>(reply.DocumentLength()));
    return true;
}

QelResult CreateSendXMLFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                              void** out) {
    return CSearchClientSendXMLFuture::Create(host, outer, iid, out);
}

} // namespace TrelImpl
