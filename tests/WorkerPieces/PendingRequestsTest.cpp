#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"

#include "tests/WorkerPieces/PieceSupport.h"

#include <gtest/gtest.h>

#include <deque>

using TrelImpl::ClientMessage;
using TrelImpl::PendingRequests;
using namespace TrelPieces;

namespace {

constexpr qint64 kRoomy = 1 << 20;

TEST(PendingRequests, AStopFailsWhatIsQueuedCancelsTheInitialisationAndKeepsTheStopFuture) {
    QelRef<Trel::ISearchFuture> init = NewFutureWithId(1);
    PendingRequests requests(init.get(), kRoomy);
    QelRef<Trel::ISearchFuture> queued = NewFutureWithId(2);
    ASSERT_TRUE(requests.Enqueue(Request(queued.get()), false));
    QelRef<Trel::ISearchFuture> stop = NewFutureWithId(3);
    requests.RequestStop(stop.get());

    EXPECT_TRUE(init->IsCancelRequested());
    EXPECT_FALSE(IsComplete(init.get()));
    EXPECT_TRUE(queued->IsCancelRequested());
    EXPECT_EQ(queued->GetResultCode(), kQelFailed);
    EXPECT_FALSE(requests.Find(2)) << "a stopped request waits for no reply";
    EXPECT_TRUE(requests.StopRequested());
    QelRef<Trel::ISearchFuture> kept;
    ASSERT_TRUE(requests.IsStopRequested(kept.put()));
    EXPECT_EQ(kept.get(), stop.get());
    std::deque<ClientMessage> batch;
    EXPECT_FALSE(requests.TakeQueued(batch));
}

TEST(PendingRequests, ABatchTakenOutGoesBackInFrontOrFailsWhenAStopCameMeanwhile) {
    PendingRequests requests(nullptr, kRoomy);
    QelRef<Trel::ISearchFuture> first = NewFutureWithId(11);
    QelRef<Trel::ISearchFuture> second = NewFutureWithId(12);
    requests.Enqueue(Request(first.get()), false);
    std::deque<ClientMessage> batch;
    ASSERT_TRUE(requests.TakeQueued(batch));
    requests.Enqueue(Request(second.get()), false);
    requests.ReturnUnsent(batch);
    ASSERT_TRUE(requests.TakeQueued(batch));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch.front().future.get(), first.get()) << "what was taken first goes first";

    QelRef<Trel::ISearchFuture> stop = NewFutureWithId(13);
    requests.RequestStop(stop.get());
    requests.ReturnUnsent(batch);
    EXPECT_EQ(first->GetResultCode(), kQelFailed);
    EXPECT_EQ(second->GetResultCode(), kQelFailed);
    EXPECT_FALSE(requests.TakeQueued(batch));
}

TEST(PendingRequests, TheBoundRefusesHostRequestsAtOnceButNeverTheWorkersOwn) {
    PendingRequests requests(nullptr, 2 * PendingRequests::kQueuedRequestAllowanceBytes);
    QelRef<Trel::ISearchFuture> large = NewFutureWithId(21);
    EXPECT_TRUE(requests.Enqueue(Request(large.get(), 4096), false))
        << "a client that holds nothing takes any one request";
    QelRef<Trel::ISearchFuture> refused = NewFutureWithId(22);
    EXPECT_FALSE(requests.Enqueue(Request(refused.get()), false));
    EXPECT_EQ(refused->GetResultCode(), kQelFailed);
    EXPECT_TRUE(ErrorText(refused.get()).startsWith("Too many requests waiting"));
    EXPECT_FALSE(requests.Find(22));
    QelRef<Trel::ISearchFuture> own = NewFutureWithId(23);
    EXPECT_TRUE(requests.Enqueue(Request(own.get()), true));

    // Written, the requests still wait for their replies and hold their entries.
    std::deque<ClientMessage> batch;
    requests.TakeQueued(batch);
    for (const ClientMessage& message : batch) {
        requests.Sent(message, true);
    }
    QelRef<Trel::ISearchFuture> unanswered = NewFutureWithId(24);
    EXPECT_FALSE(requests.Enqueue(Request(unanswered.get()), false));
    // Once their replies have come and the socket has handed the bytes on, there is room again.
    for (int32_t id : {21, 23}) {
        requests.Forget(id, requests.Find(id).get());
    }
    QelRef<Trel::ISearchFuture> later = NewFutureWithId(25);
    EXPECT_TRUE(requests.Enqueue(Request(later.get()), false));
}

TEST(PendingRequests, ARequestUnderAnIdAlreadyWaitedOnIsDoneOnceWritten) {
    struct Case {
        bool written;
        QelResult expected;
    };
    for (const Case& c : {Case{true, kQelOk}, Case{false, kQelFailed}}) {
        PendingRequests requests(nullptr, kRoomy);
        QelRef<Trel::ISearchFuture> first = NewFutureWithId(31);
        QelRef<Trel::ISearchFuture> again = NewFutureWithId(31);
        requests.Enqueue(Request(first.get()), false);
        requests.Enqueue(Request(again.get()), false);
        std::deque<ClientMessage> batch;
        requests.TakeQueued(batch);
        ASSERT_EQ(batch.size(), 2u);
        EXPECT_FALSE(batch[0].sharesPendingId);
        EXPECT_TRUE(batch[1].sharesPendingId);
        requests.Sent(batch[0], c.written);
        requests.Sent(batch[1], c.written);
        EXPECT_FALSE(IsComplete(first.get())) << "the first still waits for its reply";
        ASSERT_TRUE(IsComplete(again.get()));
        EXPECT_EQ(again->GetResultCode(), c.expected);
        const QelRef<Trel::ISearchFutureCompletor> entry = requests.Find(31);
        const QelRef<Trel::ISearchFutureCompletor> firsts =
            first.query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor);
        EXPECT_EQ(entry.get(), firsts.get());
    }
}

TEST(PendingRequests, ACancelledRequestIsCompletedAsCancelledAndForgotten) {
    PendingRequests requests(nullptr, kRoomy);
    QelRef<Trel::ISearchFuture> future = NewFutureWithId(41);
    requests.Enqueue(Request(future.get()), false);
    future->Cancel();
    std::deque<ClientMessage> batch;
    requests.TakeQueued(batch);
    requests.CompleteCancelledBeforeSend(batch.front());
    EXPECT_EQ(future->GetResultCode(), kQelCancelled);
    EXPECT_FALSE(requests.Find(41));
    EXPECT_FALSE(requests.HasPending());
}

TEST(PendingRequests, ALostConnectionFailsWhatWasWrittenAndKeepsWhatIsStillQueued) {
    PendingRequests requests(nullptr, kRoomy);
    QelRef<Trel::ISearchFuture> written = NewFutureWithId(51);
    requests.Enqueue(Request(written.get()), false);
    std::deque<ClientMessage> batch;
    requests.TakeQueued(batch);
    requests.Sent(batch.front(), true);
    QelRef<Trel::ISearchFuture> queued = NewFutureWithId(52);
    requests.Enqueue(Request(queued.get()), false);

    requests.FailInFlight("lost");
    EXPECT_EQ(written->GetResultCode(), kQelFailed);
    EXPECT_EQ(ErrorText(written.get()), QByteArray("lost"));
    EXPECT_FALSE(IsComplete(queued.get()));
    EXPECT_TRUE(requests.Find(52));

    requests.FailEverything("gone");
    EXPECT_EQ(queued->GetResultCode(), kQelFailed);
    EXPECT_EQ(ErrorText(queued.get()), QByteArray("gone"));
    EXPECT_FALSE(requests.HasPending());
    EXPECT_FALSE(requests.TakeQueued(batch));
}

TEST(PendingRequests, TheInitialisationFutureIsKeptUntilTaken) {
    QelRef<Trel::ISearchFuture> init = NewFutureWithId(61);
    PendingRequests requests(init.get(), kRoomy);
    EXPECT_EQ(requests.InitFuture().get(), init.get());
    EXPECT_EQ(requests.InitFuture().get(), init.get()) << "looking does not take it";
    EXPECT_EQ(requests.TakeInitFuture().get(), init.get());
    EXPECT_FALSE(requests.InitFuture());
}

} // namespace
