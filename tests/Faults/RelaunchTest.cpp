// When the service process ends: one that ran for a long time is started again at once; one
// that ends soon after every start is started again only after the back-off, and after a
// bounded number of such starts the initialisation and every waiting request fail, until a
// start succeeds again.

#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/ProcessControl.h"

#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

constexpr int kNever = 10 * 60 * 1000;
constexpr int kBackOffMs = 200;
// The shortest back-off a start may follow: Qt's coarse timers may fire up to 5 % early.
constexpr int kBackOffLeastMs = kBackOffMs * 95 / 100;
constexpr int kFailedStartsAllowed = 3;
const QByteArray kStartsFailed =
    "The indexer service ended soon after each of its last starts; requests fail until it runs";
const QString kFailedStartLine = QStringLiteral("The indexer service ended or did not start");

using Relaunch = ClientServiceFixture;

int FailedStartLines(const LogCapture& log) {
    int count = 0;
    for (const QString& line : log.Lines()) {
        count += line.contains(kFailedStartLine) ? 1 : 0;
    }
    return count;
}

// Every delay is ten minutes, so a relaunch within the deadline shows that none was waited.
TEST_F(Relaunch, AServiceKilledAfterALongRunIsStartedAgainAtOnce) {
    m_Timings.earlyDropWindowMs = 0; // any run counts as long
    m_Timings.relaunchAfterEarlyDropMs = kNever;
    m_Timings.relaunchAfterLateDropMs = kNever;
    TrelImpl::SetSearchClientTimings(m_Timings);
    Client& c = StartClient(kIndexerBin, Script({}));
    const qint64 firstPid = RecordedPid(c.record);
    ASSERT_GT(firstPid, 0);
    ASSERT_TRUE(KillProcess(firstPid));

    EXPECT_TRUE(WaitForRelaunch(c, firstPid));
    QelRef<Trel::ISearchFuture> stats = GetStats(c);
    EXPECT_EQ(Outcome(stats.get()), kQelOk);
    EXPECT_EQ(c.client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
}

TEST_F(Relaunch, AServiceThatEndsAtEveryStartFailsTheWaitingAfterItsBackOffUntilItRuns) {
    m_Timings.relaunchAfterEarlyDropMs = kBackOffMs;
    m_Timings.relaunchAfterLateDropMs = kBackOffMs;
    TrelImpl::SetSearchClientTimings(m_Timings);
    LogCapture log;
    // The service stops at once while its script is missing.
    static int s_Runs = 0;
    const QString script =
        QDir::temp().filePath(QStringLiteral("appears-later-%1.json").arg(++s_Runs));
    Client& c = MakeClient(kIndexerBin, {}, {QStringLiteral("-script"), script});
    QElapsedTimer sinceStart;
    sinceStart.start();
    Initialize(c);
    QelRef<Trel::ISearchFuture> queued = GetStats(c);

    EXPECT_EQ(Outcome(c.init.get()), kQelFailed);
    EXPECT_EQ(ErrorText(c.init.get()), kStartsFailed);
    // Each start after the first waited for the back-off.
    EXPECT_GE(sinceStart.elapsed(), (kFailedStartsAllowed - 1) * kBackOffLeastMs);
    EXPECT_GE(FailedStartLines(log), kFailedStartsAllowed);
    EXPECT_EQ(log.CategoryOf(kFailedStartLine), QStringLiteral("trel.search.service"));
    EXPECT_EQ(Outcome(queued.get()), kQelFailed);
    EXPECT_EQ(ErrorText(queued.get()), kStartsFailed);
    QelRef<Trel::ISearchFuture> later = GetStats(c);
    EXPECT_EQ(Outcome(later.get()), kQelFailed);
    EXPECT_EQ(ErrorText(later.get()), kStartsFailed);
    EXPECT_LE(FailedStartLines(log), sinceStart.elapsed() / kBackOffLeastMs + 1)
        << "started more often than the back-off allows";

    // Once the service can run, the next start connects and requests flow again.
    ASSERT_TRUE(QFile::copy(WriteServiceScript(Script({})), script));
    ASSERT_TRUE(WaitUntil(
        [&] { return c.client->GetState() == static_cast<uint32_t>(TrelImpl::Connected); }));
    QelRef<Trel::ISearchFuture> afterwards = GetStats(c);
    EXPECT_EQ(Outcome(afterwards.get()), kQelOk);
}

} // namespace
