#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchTypedFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Qel/QelRef.h"

#include <cstdint>
#include <deque>

namespace TrelImpl {

// The future of a raw XML message: keeps every reply document whole, as a host string, until
// the host takes it, oldest first.
//
// Threads: SetReplyXML adds on the worker thread while hosts take; m_Replies is guarded by
// m_Mutex, and the host string is filled before the mutex is taken.
class CSearchClientSendXMLFuture
    : public CSearchTypedFuture<CSearchClientSendXMLFuture, Trel::ISearchClientSendXMLFuture> {
public:
    using CSearchTypedFuture::CSearchTypedFuture;

    // Trel::ISearchClientSendXMLFuture
    QelResult TakeReply(IQelHostString** reply) override;

    // Trel::ISearchClientSetXMLFutureCompletor
    QelResult SetReplyXML(const char* xml, uint32_t length) override;

    // The payload reader, from the "Result" the worker's reading of the envelope stands on.
    QelResult ContinueReply(ReplyReader& reply, ReplyAction action) override;
    bool ContinueStrictReply(StrictXmlReader& reply, ReplyAction action,
                             QelResult* result) override;

private:
    std::deque<QelRef<IQelHostString>> m_Replies; // guarded by m_Mutex; oldest at the front
};

QelResult CreateSendXMLFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out);

} // namespace TrelImpl
