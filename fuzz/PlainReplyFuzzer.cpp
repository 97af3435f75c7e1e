// The worker's two readers of a reply against each other: every input's documents are
// dispatched, in turn, to a future of every kind once through the strict reader (which reads
// plain replies itself and hands every other one on) and once through the Qt reader alone. After
// every document the two must agree on whether the request is still waited on, and at the end on
// the result code, the error text and everything a host reads back, partial results of a request
// that broke off included.

#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"
#include "Implementation/Orm/TrelSearch/Client/ReplyDispatcher.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/IFutureCompletor.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Platform/IQelHostString.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

#include <QLoggingCategory>
#include <QString>

namespace {

constexpr int32_t kId = 7;

const QelCreateInstanceFn kCreators[] = {
    &TrelImpl::CreateFindMobFuture, &TrelImpl::CreateGetIndexStatsFuture,
    &TrelImpl::CreateGetPropertyFuture, &TrelImpl::CreateSendXMLFuture,
    &TrelImpl::CreateSearchFuture};

QByteArray HostText(IQelHostString* text) {
    return text ? HostStringBytes(text) : QByteArray("(none)");
}

// Everything a host can read from a complete future, written out as one text.
QByteArray Outcome(const QelRef<Trel::ISearchFuture>& future) {
    QByteArray out = "code " + QByteArray::number(future->GetResultCode()) + "\n";
    QelRef<IQelHostString> message;
    if (future->GetErrorInfo(message.put(), nullptr, nullptr) == kQelOk) {
        out += "error " + HostText(message.get()) + "\n";
    }
    if (auto search =
            future.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture)) {
        uint32_t count = 0;
        search->GetResultCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t kind = 0;
            QelRef<IQelHostString> value;
            search->GetResult(i, &kind, value.put());
            out += "result " + QByteArray::number(kind) + " " + HostText(value.get()) + "\n";
        }
    }
    if (auto stats = future.query<Trel::ISearchClientGetIndexStatsFuture>(
            Trel::IID_ISearchClientGetIndexStatsFuture)) {
        uint32_t count = 0;
        stats->GetBinCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            const char16_t* name = nullptr;
            uint32_t audio = 0;
            uint32_t indexed = 0;
            stats->GetBinStats(i, &name, &audio, &indexed);
            out += "bin " + QString::fromUtf16(name).toUtf8() + " " + QByteArray::number(audio) +
                   " " + QByteArray::number(indexed) + "\n";
        }
    }
    if (auto property = future.query<Trel::ISearchClientGetPropertyFuture>(
            Trel::IID_ISearchClientGetPropertyFuture)) {
        uint32_t count = 0;
        property->GetValueCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            QelRef<IQelHostString> value;
            property->GetValue(value.put(), static_cast<int32_t>(i));
            out += "value " + HostText(value.get()) + "\n";
        }
    }
    if (auto raw =
            future.query<Trel::ISearchClientSendXMLFuture>(Trel::IID_ISearchClientSendXMLFuture)) {
        QelRef<IQelHostString> reply;
        while (raw->TakeReply(reply.put()) == kQelOk) {
            out += "reply " + HostText(reply.get()) + "\n";
        }
    }
    return out;
}

using TrelImpl::PendingRequests;

// One request of the kind `creator` makes, waited on under kId, with its dispatcher.
struct Side {
    Side(QelCreateInstanceFn creator, bool strict)
        : requests(nullptr, 1 << 30), dispatcher(requests, [this](TrelImpl::ClientMessage&) {
              ++cancels;
              return true;
          }) {
        dispatcher.SetIndexerKind(TrelImpl::kIndexerBin);
        dispatcher.SetStrictReading(strict);
        QelRef<IQelUnknown> made = NewFuture(creator);
        future = made.query<Trel::ISearchFuture>(Trel::IID_ISearchFuture);
        future.query<Trel::IFutureCompletor>(Trel::IID_IFutureCompletor)->SetRequestId(kId);
        FuzzCheck(requests.Enqueue(TrelImpl::ClientMessage(future.get(), "<request/>"), false),
                  "the request is taken");
        std::deque<TrelImpl::ClientMessage> batch;
        requests.TakeQueued(batch);
    }

    bool Waiting() { return static_cast<bool>(requests.Find(kId)); }
    bool Complete() { return future->CheckCompletion() == kQelOk; }

    PendingRequests requests;
    TrelImpl::ReplyDispatcher dispatcher;
    QelRef<Trel::ISearchFuture> future;
    int cancels = 0;
};

void Compare(QelCreateInstanceFn creator, const QList<QByteArray>& documents) {
    Side strict(creator, true);
    Side qt(creator, false);
    for (const QByteArray& document : documents) {
        strict.dispatcher.Dispatch(kId, document);
        qt.dispatcher.Dispatch(kId, document);
        FuzzCheck(strict.Waiting() == qt.Waiting() && strict.Complete() == qt.Complete() &&
                      strict.cancels == qt.cancels,
                  "both readers leave the request in the same state");
    }
    for (Side* side : {&strict, &qt}) {
        if (!side->Complete()) {
            side->future.query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor)
                ->SignalCompletion();
        }
    }
    FuzzCheck(Outcome(strict.future) == Outcome(qt.future),
              "both readers give the same codes, texts and results");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A reply under another id is only warned about; millions of those lines say nothing here.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("trel.search.*=false"));
        return true;
    }();
    (void)quiet;
    const uint32_t before = GetObjectCount();
    const QList<QByteArray> documents = FuzzInput::Documents(data, size, kMaxReplyDocuments);
    for (QelCreateInstanceFn creator : kCreators) {
        Compare(creator, documents);
    }
    CheckNoComponentLeft(before);
    return 0;
}
