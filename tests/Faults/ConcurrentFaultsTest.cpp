// Faults that meet the host's threads: the connection drops while several host threads queue
// requests, and a reply under the id of another client's request arrives on this client's
// connection.

#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/HostThreads.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "tests/Support/ProcessControl.h"

#include <mutex>
#include <vector>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

using ConcurrentFaults = ClientServiceFixture;

constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 40;
// Far above the ids the module's counter hands out while a test runs.
constexpr int32_t kHeld = 1000950;
constexpr int32_t kThief = 1000951;
constexpr int32_t kHeldLong = 1000952;
const QByteArray kConnectionLost = "The connection to the indexer service was lost";

// One request of the kind `i` picks, on any host thread.
QelRef<Trel::ISearchFuture> AnyRequest(Trel::ISearchClient* client, int i) {
    QelRef<Trel::ISearchFuture> future;
    switch (i % 4) {
    case 0:
        EXPECT_EQ(client->GetIndexStats(i % 8 == 0, future.put()), kQelOk);
        break;
    case 1:
        EXPECT_EQ(client->GetProperty("LanguageID", future.put()), kQelOk);
        break;
    case 2:
        EXPECT_EQ(client->SetProperty("Colour", "blue", future.put()), kQelOk);
        break;
    default:
        EXPECT_EQ(client->FindMob("clip", 1, future.put()), kQelOk);
        break;
    }
    return future;
}

TEST_F(ConcurrentFaults, ADropWhileHostThreadsQueueLosesNoRequestSilently) {
    Client& c =
        StartClient(kIndexerBin, Script({Rule(QStringLiteral("Drop"), {Step("close", true)})}));
    std::mutex mutex;
    std::vector<QelRef<Trel::ISearchFuture>> futures; // guarded by mutex
    OnHostThreads(kThreads, [&](int t) {
        for (int i = 0; i < kRequestsPerThread; ++i) {
            QelRef<Trel::ISearchFuture> future =
                t == 0 && i == kRequestsPerThread / 2
                    ? SendXml(c, static_cast<int32_t>(c.client->GetNextRequestId()), "Drop")
                    : Track(AnyRequest(c.client.get(), t + i));
            std::lock_guard<std::mutex> lock(mutex);
            futures.push_back(std::move(future));
        }
    });
    int lost = 0;
    for (const QelRef<Trel::ISearchFuture>& future : futures) {
        const QelResult result = Outcome(future.get());
        if (result == kQelFailed) {
            EXPECT_EQ(ErrorText(future.get()), kConnectionLost);
            ++lost;
        } else {
            EXPECT_EQ(result, kQelOk);
        }
    }
    EXPECT_GE(lost, 1) << "the request that dropped the connection fails with it";
    EXPECT_TRUE(WaitForRecord(c, [](const ServiceRecord& r) { return r.connections >= 2; }));
    QelRef<Trel::ISearchFuture> after = GetStats(c);
    EXPECT_EQ(Outcome(after.get()), kQelOk);
}

// Both clients talk to one service process (the second's own service stands by while the first
// serves the name), so the stolen reply really arrives where the other request is not.
TEST_F(ConcurrentFaults, AReplyUnderAnotherClientsIdCompletesNothingOfEither) {
    QJsonObject stolen = ReplyStep(QStringLiteral("ActionCompleted"));
    stolen.insert(QStringLiteral("frameId"), kHeld);
    stolen.insert(QStringLiteral("messageId"), kHeld);
    const QJsonObject script = Script(
        {Rule(QStringLiteral("Steal"), {stolen, ReplyStep(QStringLiteral("ActionCompleted"))}),
         Rule(QStringLiteral("Hold"), {})});
    Client& first = StartClient(kIndexerBin, script);
    Client& second = StartClient(kIndexerBin, script);
    QelRef<Trel::ISearchFuture> held = SendXml(second, kHeld, "Hold");
    ASSERT_TRUE(WaitForFrame(first, kHeld)) << "both clients reach the serving service";

    QelRef<Trel::ISearchFuture> thief = SendXml(first, kThief, "Steal");
    EXPECT_EQ(Outcome(thief.get()), kQelOk);
    EXPECT_EQ(held->WaitFor(200), kQelNotComplete);
    Stop(second);
    EXPECT_EQ(Outcome(held.get()), kQelFailed);
}

// The second client's own service stands by while the first's serves the name; when that
// standby process ends, the second client's connection (to the first's service) is healthy and
// must survive: only the standby is started again.
TEST_F(ConcurrentFaults, TheEndOfAStandbyServiceLeavesAHealthyConnectionAlone) {
    const QJsonObject script =
        Script({Rule(QStringLiteral("Slow"),
                     {Step("delayMs", 300), ReplyStep(QStringLiteral("ActionCompleted"))})});
    Client& first = StartClient(kIndexerBin, script);
    Client& second = StartClient(kIndexerBin, script);
    const qint64 standby = RecordedPid(second.record);
    ASSERT_NE(standby, 0);
    QelRef<Trel::ISearchFuture> slow = SendXml(second, kHeldLong, "Slow");
    ASSERT_TRUE(WaitForFrame(first, kHeldLong)) << "the request is with the serving service";

    ASSERT_TRUE(EndProcess(standby));
    EXPECT_EQ(Outcome(slow.get()), kQelOk) << ErrorText(slow.get()).constData();
    EXPECT_TRUE(WaitForRelaunch(second, standby)) << "the standby is started again";
    QelRef<Trel::ISearchFuture> after = GetStats(second);
    EXPECT_EQ(Outcome(after.get()), kQelOk);
    EXPECT_EQ(Record(first).connections, 2) << "the second client never had to connect again";
}

} // namespace
