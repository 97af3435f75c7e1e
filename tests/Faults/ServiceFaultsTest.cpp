// The service misbehaving as a process: it exits in the middle of a reply, exits as soon as it
// starts, never answers, announces a frame it never finishes, or is still streaming when the
// host shuts the client down or releases it.

#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Platform/IQelHostString.h"

#include <QElapsedTimer>

#include <future>
#include <thread>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

const QByteArray kConnectionLost = "The connection to the indexer service was lost";
const QString kOneRow =
    QStringLiteral("<Col id=\"1\" Type=\"binpath\"/><Mob><V cid=\"1\">/a</V></Mob>");
constexpr int kShortWaitMs = 200;
// Far above the ids the module's counter hands out while a test runs.
constexpr int32_t kLong = 1000600;
constexpr int32_t kStream = 1000610;
constexpr int32_t kSlow = 1000620;

using ServiceFaults = ClientServiceFixture;

bool HasAction(const ServiceRecord& record, const QByteArray& action) {
    for (const RecordedFrame& frame : record.frames) {
        if (frame.document.contains("Action=\"" + action + "\"")) {
            return true;
        }
    }
    return false;
}

TEST_F(ServiceFaults, AServiceThatExitsMidStreamFailsWhatWasInFlightAndIsStartedAgain) {
    Client& c = StartClient(kIndexerBin,
                            Script({Rule(QStringLiteral("Query"),
                                         {ReplyStep(QStringLiteral("ActionPartialResult"), kOneRow),
                                          Step("exit", 1)})}));
    const qint64 firstPid = RecordedPid(c.record);
    ASSERT_NE(firstPid, 0);
    QelRef<Trel::ISearchFuture> search;
    ASSERT_EQ(c.client->FindMob("a", 1, search.put()), kQelOk);
    Track(search);

    EXPECT_EQ(Outcome(search.get()), kQelFailed);
    EXPECT_EQ(ErrorText(search.get()), kConnectionLost);
    EXPECT_TRUE(WaitForRelaunch(c, firstPid));
    QelRef<Trel::ISearchFuture> stats = GetStats(c);
    EXPECT_EQ(Outcome(stats.get()), kQelOk);
    EXPECT_EQ(c.client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
}

// The launcher may still see the process running when it looks (then it starts it again after
// each exit) or already see it gone (then the initialisation fails): either way nothing hangs
// and shutting down settles every request.
TEST_F(ServiceFaults, AServiceThatExitsAtOnceNeverConnectsAndShutdownSettlesEverything) {
    Client& c = MakeClient(kIndexerBin, {},
                           {QStringLiteral("-script"), QStringLiteral("/nonexistent/script.json")});
    Initialize(c);
    QelRef<Trel::ISearchFuture> stats = GetStats(c);
    qint64 firstPid = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const qint64 pid = RecordedPid(c.record);
        if (firstPid == 0) {
            firstPid = pid;
        }
        return c.init->CheckCompletion() == kQelOk || (pid != 0 && pid != firstPid);
    })) << "neither a failure nor a second start";
    if (c.init->CheckCompletion() == kQelOk) {
        EXPECT_EQ(c.init->GetResultCode(), kQelFailed);
        EXPECT_EQ(ErrorText(c.init.get()), QByteArray("Failed to start server"));
    } else {
        EXPECT_EQ(c.client->GetState(), static_cast<uint32_t>(TrelImpl::Launched));
    }
    EXPECT_EQ(stats->WaitFor(0), kQelNotComplete) << "nothing is written without a connection";
    Stop(c);
    EXPECT_NE(Outcome(c.init.get()), kQelOk);
    EXPECT_EQ(Outcome(stats.get()), kQelFailed);
}

TEST_F(ServiceFaults, AServiceThatNeverAnswersLetsTheHostTimeOutCancelAndShutDown) {
    Client& c = StartClient(kIndexerBin, Script({}, QStringLiteral("ignore")));
    QelRef<Trel::ISearchFuture> stats = GetStats(c);
    QelRef<Trel::ISearchFuture> search;
    ASSERT_EQ(c.client->FindMob("a", 3, search.put()), kQelOk);
    Track(search);

    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(stats->WaitFor(kShortWaitMs), kQelNotComplete);
    EXPECT_GE(waited.elapsed(), kShortWaitMs - 10);
    EXPECT_LT(waited.elapsed(), kDeadlineMs / 2) << "WaitFor keeps to its time-out";

    EXPECT_EQ(stats->Cancel(), kQelOk);
    EXPECT_TRUE(stats->IsCancelRequested());
    QelRef<Trel::ISearchFuture> cancel;
    ASSERT_EQ(c.client->SendCancel(cancel.put()), kQelOk);
    Track(cancel);
    ASSERT_TRUE(WaitForRecord(c, [](const ServiceRecord& r) { return HasAction(r, "Cancel"); }));
    // A request already written can only be closed by a reply, and none comes.
    EXPECT_EQ(stats->WaitFor(0), kQelNotComplete);

    Stop(c);
    for (Trel::ISearchFuture* left : {stats.get(), search.get(), cancel.get()}) {
        EXPECT_EQ(Outcome(left), kQelFailed);
    }
}

TEST_F(ServiceFaults, AFrameThatNeverEndsHoldsTheConnectionUntilShutdown) {
    Client& c = StartClient(
        kIndexerBin,
        Script({Rule(QStringLiteral("Long"),
                     {RawHeader(kLong, 1 << 20, QStringLiteral("<ZentSearchReply MessageID"))})}));
    QelRef<Trel::ISearchFuture> victim = SendXml(c, kLong, "Long");
    ASSERT_TRUE(WaitForFrame(c, kLong));
    // Its reply is taken for more of the unfinished frame; the rest of the frame may still come.
    QelRef<Trel::ISearchFuture> stats = GetStats(c);
    ASSERT_TRUE(WaitForRecord(c, [](const ServiceRecord& r) { return r.frames.size() >= 2; }));
    EXPECT_EQ(victim->WaitFor(kShortWaitMs), kQelNotComplete);
    EXPECT_EQ(stats->WaitFor(0), kQelNotComplete);
    Stop(c);
    EXPECT_EQ(Outcome(victim.get()), kQelFailed);
    EXPECT_EQ(Outcome(stats.get()), kQelFailed);
}

QJsonArray StreamSteps(int parts) {
    QJsonArray steps;
    for (int i = 0; i < parts; ++i) {
        steps.append(ReplyStep(QStringLiteral("ActionPartialResult"), QStringLiteral("<p/>")));
        steps.append(Step("delayMs", 5));
    }
    steps.append(ReplyStep(QStringLiteral("ActionCompleted")));
    return steps;
}

int TakeReplies(Trel::ISearchFuture* future) {
    QelRef<Trel::ISearchClientSendXMLFuture> typed =
        QelRef<Trel::ISearchFuture>(future).query<Trel::ISearchClientSendXMLFuture>(
            Trel::IID_ISearchClientSendXMLFuture);
    int taken = 0;
    QelRef<IQelHostString> reply;
    while (typed->TakeReply(reply.put()) == kQelOk) {
        ++taken;
    }
    return taken;
}

TEST_F(ServiceFaults, ShutdownWhileRepliesStreamCompletesAndFailsTheStream) {
    Client& c =
        StartClient(kIndexerBin, Script({Rule(QStringLiteral("Stream"), StreamSteps(400))}));
    QelRef<Trel::ISearchFuture> stream = SendXml(c, kStream, "Stream");
    int taken = 0;
    ASSERT_TRUE(WaitUntil([&] { return (taken += TakeReplies(stream.get())) >= 3; }));
    Stop(c);
    EXPECT_EQ(Outcome(stream.get()), kQelFailed);
    EXPECT_LT(taken + TakeReplies(stream.get()), 401) << "the stream was not over yet";
}

TEST_F(ServiceFaults, ReleasingAConnectedClientWhileAReplyIsHalfReadStopsIt) {
    QJsonObject slow = ReplyStep(QStringLiteral("ActionCompleted"), QStringLiteral("<p/>"));
    slow.insert(QStringLiteral("split"), QJsonArray{40, 20});
    slow.insert(QStringLiteral("pauseMs"), 500);
    Client& c = StartClient(kIndexerBin, Script({Rule(QStringLiteral("Slow"), {slow})}));
    QelRef<Trel::ISearchFuture> reply = SendXml(c, kSlow, "Slow");
    ASSERT_TRUE(WaitForFrame(c, kSlow));

    // The host's last reference goes on a thread of its own, as any host thread may drop it.
    QelRef<Trel::ISearchClient> last = std::move(c.client);
    std::future<void> released =
        std::async(std::launch::async, [client = std::move(last)]() mutable { client.reset(); });
    ASSERT_EQ(released.wait_for(std::chrono::milliseconds(kDeadlineMs)), std::future_status::ready)
        << "the release did not return";
    EXPECT_EQ(Outcome(reply.get()), kQelFailed);
}

} // namespace
