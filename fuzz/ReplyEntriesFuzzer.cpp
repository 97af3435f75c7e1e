// The two ways a reply reaches a typed future give the same outcome: SetReplyXML, which reads
// the reply from its start, and the worker's hand-over, which reads the envelope once
// (ReplyDispatcher::ReadEnvelope) and lets the future's payload reader go on from where the
// envelope ended (ContinueReply). Any run of documents goes to two futures of each kind, one
// through each entry; every call's result, the result code, the error text and every payload
// item must agree. The raw-XML future keeps a readable reply whole either way; the hand-over
// alone refuses one it cannot read, as the worker always has.

#include "Implementation/Orm/TrelSearch/Client/ReplyDispatcher.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureBase.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Platform/IQelHostString.h"
#include "Qel/QelModule.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

#include <QString>

namespace {

// The frame id the documents' seeds carry in their "MessageID".
constexpr int32_t kRequestId = 7;

using TrelImpl::CSearchFutureBase;
using TrelImpl::ReplyAction;
using TrelImpl::ReplyDispatcher;

CSearchFutureBase* BaseOf(IQelUnknown* future) {
    QelRef<Trel::ISearchFutureCompletor> completor =
        QelRef<IQelUnknown>(future).query<Trel::ISearchFutureCompletor>(
            Trel::IID_ISearchFutureCompletor);
    return dynamic_cast<CSearchFutureBase*>(completor.get());
}

QelResult BySetReplyXML(IQelUnknown* future, const QByteArray& document) {
    QelRef<Trel::ISearchClientSetXMLFutureCompletor> typed =
        QelRef<IQelUnknown>(future).query<Trel::ISearchClientSetXMLFutureCompletor>(
            Trel::IID_ISearchClientSetXMLFutureCompletor);
    return typed->SetReplyXML(document.constData(), static_cast<uint32_t>(document.size()));
}

// As the worker hands a reply over: its envelope read once, the payload reader going on from
// there; replies it does not hand over that way go through SetReplyXML as well, so both futures
// see the same run.
QelResult ByHandOver(IQelUnknown* future, const QByteArray& document, bool* handedOver) {
    TrelImpl::ReplyReader reply(document.constData(), static_cast<uint32_t>(document.size()));
    const ReplyDispatcher::Envelope envelope = ReplyDispatcher::ReadEnvelope(reply, kRequestId);
    *handedOver = envelope.status == ReplyDispatcher::Envelope::Status::Read && envelope.isRoot &&
                  (envelope.action == ReplyAction::Completed ||
                   envelope.action == ReplyAction::PartialResult);
    if (!*handedOver) {
        return BySetReplyXML(future, document);
    }
    return BaseOf(future)->ContinueReply(reply, envelope.action);
}

QByteArray ErrorTextOf(IQelUnknown* future) {
    QelRef<Trel::ISearchFuture> search =
        QelRef<IQelUnknown>(future).query<Trel::ISearchFuture>(Trel::IID_ISearchFuture);
    QelRef<IQelHostString> message;
    FuzzCheck(search->GetErrorInfo(message.put(), nullptr, nullptr) == kQelOk,
              "a complete future hands out its error text");
    return HostStringBytes(message.get());
}

QelResult ResultCodeOf(IQelUnknown* future) {
    return QelRef<IQelUnknown>(future)
        .query<Trel::ISearchFuture>(Trel::IID_ISearchFuture)
        ->GetResultCode();
}

void Complete(IQelUnknown* future) {
    QelRef<IQelUnknown>(future)
        .query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor)
        ->SignalCompletion();
}

// Every payload item, as the host reads it, in one list of texts.
QList<QByteArray> PayloadOf(IQelUnknown* future) {
    QList<QByteArray> items;
    QelRef<IQelUnknown> held(future);
    if (auto search =
            held.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture)) {
        uint32_t count = 0;
        search->GetResultCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t kind = 0;
            QelRef<IQelHostString> value;
            search->GetResult(i, &kind, value.put());
            items << QByteArray::number(kind) + ':' + HostStringBytes(value.get());
        }
    } else if (auto stats = held.query<Trel::ISearchClientGetIndexStatsFuture>(
                   Trel::IID_ISearchClientGetIndexStatsFuture)) {
        uint32_t count = 0;
        stats->GetBinCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            const char16_t* name = nullptr;
            uint32_t audio = 0, indexed = 0;
            stats->GetBinStats(i, &name, &audio, &indexed);
            items << QString::fromUtf16(name).toUtf8() + ':' + QByteArray::number(audio) + ':' +
                         QByteArray::number(indexed);
        }
    } else if (auto property = held.query<Trel::ISearchClientGetPropertyFuture>(
                   Trel::IID_ISearchClientGetPropertyFuture)) {
        uint32_t count = 0;
        property->GetValueCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            QelRef<IQelHostString> value;
            property->GetValue(value.put(), static_cast<int32_t>(i));
            items << HostStringBytes(value.get());
        }
    } else if (auto raw = held.query<Trel::ISearchClientSendXMLFuture>(
                   Trel::IID_ISearchClientSendXMLFuture)) {
        QelRef<IQelHostString> reply;
        while (raw->TakeReply(reply.put()) == kQelOk) {
            items << HostStringBytes(reply.get());
        }
    }
    return items;
}

void CheckParserEntries(QelCreateInstanceFn creator, const QList<QByteArray>& documents) {
    QelRef<IQelUnknown> whole = NewFuture(creator);
    QelRef<IQelUnknown> handed = NewFuture(creator);
    for (const QByteArray& document : documents) {
        bool handedOver = false;
        FuzzCheck(BySetReplyXML(whole.get(), document) ==
                      ByHandOver(handed.get(), document, &handedOver),
                  "both entries answer a reply alike");
    }
    Complete(whole.get());
    Complete(handed.get());
    FuzzCheck(ResultCodeOf(whole.get()) == ResultCodeOf(handed.get()),
              "both entries leave the same result code");
    FuzzCheck(ErrorTextOf(whole.get()) == ErrorTextOf(handed.get()),
              "both entries leave the same error text");
    FuzzCheck(PayloadOf(whole.get()) == PayloadOf(handed.get()),
              "both entries leave the same payload");
}

// The raw-XML future: a reply handed over whole is kept byte for byte, as SetReplyXML keeps it.
void CheckRawEntries(const QList<QByteArray>& documents) {
    QelRef<IQelUnknown> whole = NewFuture(&TrelImpl::CreateSendXMLFuture);
    QelRef<IQelUnknown> handed = NewFuture(&TrelImpl::CreateSendXMLFuture);
    bool refused = false;
    for (const QByteArray& document : documents) {
        bool handedOver = false;
        const QelResult given = BySetReplyXML(whole.get(), document);
        const QelResult taken = ByHandOver(handed.get(), document, &handedOver);
        refused = refused || QelFailed(taken);
        FuzzCheck(QelFailed(taken) || taken == given, "a kept reply is answered alike");
    }
    if (!refused) {
        FuzzCheck(PayloadOf(whole.get()) == PayloadOf(handed.get()),
                  "every readable reply is kept alike");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t before = GetObjectCount();
    const QList<QByteArray> documents = FuzzInput::Documents(data, size, kMaxReplyDocuments);
    CheckParserEntries(&TrelImpl::CreateFindMobFuture, documents);
    CheckParserEntries(&TrelImpl::CreateGetIndexStatsFuture, documents);
    CheckParserEntries(&TrelImpl::CreateGetPropertyFuture, documents);
    CheckRawEntries(documents);
    CheckNoComponentLeft(before);
    return 0;
}
