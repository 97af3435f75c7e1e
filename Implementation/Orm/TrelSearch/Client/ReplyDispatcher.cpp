#include "Implementation/Orm/TrelSearch/Client/ReplyDispatcher.h"

#include "Implementation/Orm/TrelSearch/Client/LogCategories.h"
#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"
#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureBase.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Platform/TrelSearchSupport.h"

#include <QXmlStreamReader>
#include <QtDebug>

#include <cstring>
#include <utility>

namespace TrelImpl {

namespace {

// Required as they stand: the hosts' log readers match this warning word for word.
constexpr const char kRequiredIdMismatchText[] = "Message IDs do not match! inXML: ";
constexpr const char kRequiredIdMismatchStream[] = ", stream: ";

const QString kResultElement = QStringLiteral("Result");
const QString kErrorDescription = QStringLiteral("ErrorDescription");

// The reply's "MessageID" names the same 32 bits as the frame id, written signed or not.
bool SameRequestId(const QStringRef& text, uint32_t requestId);
bool SameRequestId(const QString& text, uint32_t requestId) {
    return SameRequestId(QStringRef(&text), requestId);
}

bool SameRequestId(const QStringRef& text, uint32_t requestId) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok && value >= INT32_MIN && value <= UINT32_MAX &&
           static_cast<uint32_t>(value) == requestId;
}

} // namespace

ReplyDispatcher::ReplyDispatcher(PendingRequests& requests, WriteNow writeNow)
    : m_Requests(requests), m_WriteNow(std::move(writeNow)) {}

void ReplyDispatcher::Dispatch(int32_t requestId, const QByteArray& document) {
    const QelRef<Trel::ISearchFutureCompletor> completor = m_Requests.Find(requestId);
    if (!completor) {
        return;
    }
    const QelRef<Trel::ISearchFuture> future =
        QelQueryOrThrow<Trel::ISearchFuture>(completor.get(), Trel::IID_ISearchFuture);
    const bool cancelled = future->IsCancelRequested();
    if (!cancelled && m_StrictReading && DeliverPlain(document, completor.get(), requestId)) {
        return;
    }
    // Read through the reply's bytes: a reader made on the whole array would first convert all
    // of it to UTF-16.
    ReplyReader reply(document.constData(), static_cast<uint32_t>(document.size()));
    if (cancelled) {
        CloseCancelled(reply, future.get(), completor.get(), requestId);
    } else {
        Deliver(reply, completor.get(), requestId);
    }
}

// Only the usual case is taken: the envelope is the document element and names this request,
// and its "Result" has an action. Everything else (a warning, an envelope further in, a future
// not of ours) is Deliver's, which the strict reader leaves untouched: it decides before it acts.
bool ReplyDispatcher::DeliverPlain(const QByteArray& document,
                                   Trel::ISearchFutureCompletor* completor, int32_t requestId) {
    const int length = document.size();
    if (length == 0 || std::memchr(document.constData(), '\0', static_cast<size_t>(length)) ||
        !StrictXmlReader::IsPlain(document.constData(), length)) {
        return false;
    }
    StrictXmlReader reader(document.constData(), length);
    if (reader.Next() != StrictXmlReader::Token::Start || !reader.IsStartOf("ZentSearchReply")) {
        return false;
    }
    const QString idText = reader.Attribute("MessageID");
    if (idText.isEmpty() || !SameRequestId(idText, static_cast<uint32_t>(requestId)) ||
        !reader.SkipToElement("Result")) {
        return false;
    }
    const ReplyAction action = ActionOf(reader.Attribute("Action"));
    auto* future = dynamic_cast<CSearchFutureBase*>(completor);
    bool refused = false;
    switch (action) {
    case ReplyAction::Missing:
        return false;
    case ReplyAction::Error: {
        const QByteArray message =
            reader.SkipToElement("ErrorDescription") ? reader.ElementText() : QByteArray();
        completor->SetError(static_cast<uint32_t>(kQelFailed), message.constData(), nullptr, 0);
        break;
    }
    case ReplyAction::Completed:
    case ReplyAction::PartialResult: {
        QelResult result = kQelOk;
        if (!future || !future->ContinueStrictReply(reader, action, &result)) {
            return false;
        }
        refused = QelFailed(result);
        break;
    }
    case ReplyAction::MessageReceived:
    case ReplyAction::Other:
        break;
    }
    const bool final =
        action != ReplyAction::PartialResult && action != ReplyAction::MessageReceived;
    if (refused || final) {
        Close(completor, requestId);
    }
    return true;
}

ReplyDispatcher::Envelope ReplyDispatcher::ReadEnvelope(ReplyReader& reply, int32_t requestId) {
    Envelope envelope;
    if (!reply.EnterEnvelope(&envelope.isRoot)) {
        return envelope;
    }
    QXmlStreamReader& reader = reply.Xml();
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        const QStringRef idText = attributes.value(QLatin1String("MessageID"));
        if (idText.isEmpty()) {
            return envelope;
        }
        if (!SameRequestId(idText, static_cast<uint32_t>(requestId))) {
            envelope.status = Envelope::Status::OtherRequest;
            envelope.messageId = idText.toString();
            return envelope;
        }
    }
    if (!SkipToElement(kResultElement, reader)) {
        return envelope;
    }
    envelope.action = reply.Action();
    if (envelope.action != ReplyAction::Missing) {
        envelope.status = Envelope::Status::Read;
    }
    return envelope;
}

void ReplyDispatcher::Deliver(ReplyReader& reply, Trel::ISearchFutureCompletor* completor,
                              int32_t requestId) {
    const Envelope envelope = ReadEnvelope(reply, requestId);
    // A reply without the envelope is not for us to act on, unless it cannot be read at all.
    if (envelope.status == Envelope::Status::Unusable) {
        CloseIfUnreadable(reply, completor, requestId);
        return;
    }
    if (envelope.status == Envelope::Status::OtherRequest) {
        qCWarning(lcTrelReply).noquote().nospace()
            << kRequiredIdMismatchText << envelope.messageId << kRequiredIdMismatchStream
            << static_cast<uint32_t>(requestId);
        return;
    }
    const ReplyAction action = envelope.action;
    bool refused = false;
    switch (action) {
    case ReplyAction::Missing: // not reached: an envelope without an action is unusable
        return;
    case ReplyAction::Error:
        StoreErrorReply(reply, completor);
        break;
    case ReplyAction::Completed:
    case ReplyAction::PartialResult:
        refused = HandOverResult(reply, action, envelope.isRoot, completor);
        break;
    case ReplyAction::MessageReceived:
    case ReplyAction::Other:
        refused = StoreIfUnreadable(reply, completor);
        break;
    }
    const bool final =
        action != ReplyAction::PartialResult && action != ReplyAction::MessageReceived;
    if (refused || final) {
        Close(completor, requestId);
    }
}

void ReplyDispatcher::StoreErrorReply(ReplyReader& reply, Trel::ISearchFutureCompletor* completor) {
    QXmlStreamReader& reader = reply.Xml();
    const QString message = SkipToElement(kErrorDescription, reader)
                                ? reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement)
                                : QString();
    if (!StoreIfUnreadable(reply, completor)) {
        completor->SetError(static_cast<uint32_t>(kQelFailed), message.toUtf8().constData(),
                            nullptr, 0);
    }
}

bool ReplyDispatcher::HandOverResult(ReplyReader& reply, ReplyAction action, bool envelopeIsRoot,
                                     Trel::ISearchFutureCompletor* completor) {
    // Our futures read on from the "Result" the envelope ended on. Where the envelope sits
    // inside another element, a future that looks only for "Result" would have found an earlier
    // one: that rare reply is read from its start, as SetReplyXML reads it.
    auto* future = envelopeIsRoot ? dynamic_cast<CSearchFutureBase*>(completor) : nullptr;
    if (future) {
        return QelFailed(future->ContinueReply(reply, action));
    }
    return HandOverBytes(reply, completor);
}

bool ReplyDispatcher::HandOverBytes(ReplyReader& reply, Trel::ISearchFutureCompletor* completor) {
    const QelRef<Trel::ISearchFutureCompletor> held(completor);
    QelRef<Trel::ISearchClientSetXMLFutureCompletor> typed =
        held.query<Trel::ISearchClientSetXMLFutureCompletor>(
            Trel::IID_ISearchClientSetXMLFutureCompletor);
    // The plain future takes no document, and the raw-XML future keeps it unread for the host:
    // for them the rest of the reply is read here, so that a broken one is not taken for a result.
    const bool readsItself = typed && !held.query<Trel::ISearchClientSendXMLFuture>(
                                          Trel::IID_ISearchClientSendXMLFuture);
    if (!readsItself && StoreIfUnreadable(reply, completor)) {
        return true;
    }
    if (!typed) {
        completor->SetResultCode(static_cast<uint32_t>(kQelOk));
        return false;
    }
    // A parsing future reads the reply to its end and refuses one it cannot read whole, with the
    // error already stored; the request then ends here, as no later reply can mend it.
    return QelFailed(typed->SetReplyXML(reply.Document(), reply.DocumentLength()));
}

bool ReplyDispatcher::StoreIfUnreadable(ReplyReader& reply,
                                        Trel::ISearchFutureCompletor* completor) {
    reply.ReadToEnd();
    if (!reply.IsUnreadable()) {
        return false;
    }
    completor->SetError(static_cast<uint32_t>(kQelFailed), reply.UnreadableText().constData(),
                        nullptr, 0);
    return true;
}

void ReplyDispatcher::CloseIfUnreadable(ReplyReader& reply, Trel::ISearchFutureCompletor* completor,
                                        int32_t requestId) {
    if (StoreIfUnreadable(reply, completor)) {
        Close(completor, requestId);
    }
}

void ReplyDispatcher::Close(Trel::ISearchFutureCompletor* completor, int32_t requestId) {
    m_Requests.Forget(requestId, completor);
    completor->SignalCompletion();
}

void ReplyDispatcher::CloseCancelled(ReplyReader& reply, Trel::ISearchFuture* future,
                                     Trel::ISearchFutureCompletor* completor, int32_t requestId) {
    // Any reply closes a cancelled request; the future keeps the result it already holds.
    Close(completor, requestId);
    bool envelopeIsRoot = false;
    if (!reply.EnterEnvelope(&envelopeIsRoot) || !SkipToElement(kResultElement, reply.Xml()) ||
        reply.Action() != ReplyAction::PartialResult) {
        return;
    }
    // The service is still producing results: tell it to stop, under the request's own id,
    // ahead of anything queued.
    ClientMessage cancel(future, RequestDocument::Cancel(m_IndexerKind, future->GetRequestId()));
    m_WriteNow(cancel);
}

} // namespace TrelImpl
