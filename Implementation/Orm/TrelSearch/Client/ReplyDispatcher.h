#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace TrelImpl {

class PendingRequests;

// Takes each whole reply frame to the request it answers: finds the request's future among the
// pending requests, reads the reply's envelope ("ZentSearchReply" with its "MessageID", then
// "Result" with its "Action") and decides the outcome once: an error stores the description, a
// result is handed to the future standing where the envelope ended (its payload reader goes on
// from there, so every reply is read in one pass), a final reply closes the request and signals
// its future, and a partial result for a cancelled request tells the service to stop.
//
// A reply that cannot be read whole fails its request whatever its envelope says: it may well
// have been the answer, and its request would otherwise wait for ever.
//
// Threads: the worker thread only. It touches no socket: a cancel goes out through `writeNow`.
class ReplyDispatcher {
public:
    // What the envelope of one reply says, read in the pass that the payload reader continues.
    struct Envelope {
        enum class Status {
            Unusable,     // no "ZentSearchReply", no "MessageID", no "Result" or no "Action"
            OtherRequest, // its "MessageID" names another request than the frame
            Read,         // `reply` stands on the "Result" element
        };
        Status status = Status::Unusable;
        ReplyAction action = ReplyAction::Missing;
        // The envelope is the document element: nothing before it was passed over.
        bool isRoot = false;
        QString messageId; // the "MessageID" text, for the warning about another request
    };

    // Reads the envelope of the reply for frame `requestId` and leaves the reader where it ends.
    static Envelope ReadEnvelope(ReplyReader& reply, int32_t requestId);

    // Writes a message at once, ahead of anything queued; false when it could not.
    using WriteNow = std::function<bool(ClientMessage&)>;

    ReplyDispatcher(PendingRequests& requests, WriteNow writeNow);
    // The client's indexer kind, for the envelope of a cancel; set before the first reply.
    void SetIndexerKind(int32_t kind) { m_IndexerKind = kind; }

    // One whole frame: its id and its document.
    void Dispatch(int32_t requestId, const QByteArray& document);
    // Whether plain replies are read by the strict reader (the default) or, as every other
    // reply, by the Qt reader; both give the same outcome, which the differential fuzz target
    // compares.
    void SetStrictReading(bool on) { m_StrictReading = on; }

private:
    // Delivers a plain reply with the strict reader, as Deliver would; false, having done
    // nothing, for a reply it leaves to Deliver.
    bool DeliverPlain(const QByteArray& document, Trel::ISearchFutureCompletor* completor,
                      int32_t requestId);
    void Deliver(ReplyReader& reply, Trel::ISearchFutureCompletor* completor, int32_t requestId);
    void StoreErrorReply(ReplyReader& reply, Trel::ISearchFutureCompletor* completor);
    // Gives a final or partial result to the future; true when the reply was refused as
    // unreadable (the future then holds the error).
    bool HandOverResult(ReplyReader& reply, ReplyAction action, bool envelopeIsRoot,
                        Trel::ISearchFutureCompletor* completor);
    // The same for a future that is not one of ours, or an envelope inside another element:
    // the future reads the reply's bytes from the start.
    bool HandOverBytes(ReplyReader& reply, Trel::ISearchFutureCompletor* completor);
    // Reads the rest of the reply; one that cannot be read whole fails the future (true).
    bool StoreIfUnreadable(ReplyReader& reply, Trel::ISearchFutureCompletor* completor);
    void CloseIfUnreadable(ReplyReader& reply, Trel::ISearchFutureCompletor* completor,
                           int32_t requestId);
    void Close(Trel::ISearchFutureCompletor* completor, int32_t requestId);
    void CloseCancelled(ReplyReader& reply, Trel::ISearchFuture* future,
                        Trel::ISearchFutureCompletor* completor, int32_t requestId);

    PendingRequests& m_Requests;
    int32_t m_IndexerKind = 0;
    const WriteNow m_WriteNow;
    bool m_StrictReading = true;
};

} // namespace TrelImpl
