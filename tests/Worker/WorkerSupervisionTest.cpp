#include "tests/Support/CaseTable.h"
#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QElapsedTimer>
#include <QFile>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

constexpr int kNever = 10 * 60 * 1000;
const char* const kConnectionLost = "The connection to the indexer service was lost";

// "Drop" closes the connection (the service keeps running), "Exit" ends the service.
QJsonObject DropScript() {
    return Script({Rule(QStringLiteral("Drop"), {Step("close", true)}),
                   Rule(QStringLiteral("Exit"), {Step("exit", 1)})});
}

class WorkerSupervision : public WorkerFixture {
protected:
    void Remember() {
        QelRef<Trel::ISearchFuture> roots;
        ASSERT_EQ(
            m_Client->SetProjectRoots(u"/projects/one", u"/projects/one/db", u"", roots.put()),
            kQelOk);
        QelRef<Trel::ISearchFuture> language;
        ASSERT_EQ(m_Client->SetProperty("LanguageID", "fr", language.put()), kQelOk);
        ASSERT_EQ(Outcome(roots.get()), kQelOk);
        ASSERT_EQ(Outcome(language.get()), kQelOk);
    }

    // Sends `action`, whose reply never comes: it fails when the drop is noticed.
    void Break(const char* action, int32_t id) {
        QelRef<Trel::ISearchFuture> victim = SendXml(id, action);
        ASSERT_EQ(Outcome(victim.get()), kQelFailed);
        ASSERT_EQ(ErrorText(victim.get()), QByteArray(kConnectionLost));
    }
};

struct DropCase {
    const char* name;
    int earlyWindowMs;
    int earlyDelayMs;
    int lateDelayMs;
};

void PrintTo(const DropCase& c, std::ostream* out) {
    *out << c.name;
}

using WorkerDrop = CaseTable<WorkerSupervision, DropCase>;

// The delay not meant for the case is ten minutes, so reconnecting at all shows which was used.
TEST_P(WorkerDrop, ReconnectsAfterTheDelayForWhenItCameAndResendsTheSettings) {
    const DropCase& c = GetParam();
    m_Timings.earlyDropWindowMs = c.earlyWindowMs;
    m_Timings.relaunchAfterEarlyDropMs = c.earlyDelayMs;
    m_Timings.relaunchAfterLateDropMs = c.lateDelayMs;
    TrelImpl::SetSearchClientTimings(m_Timings);
    StartClient(kIndexerBin, DropScript());
    Remember();
    Break("Drop", 700);

    // Queued while the connection is down: not lost on the dead socket, written once it is back.
    QelRef<Trel::ISearchFuture> stats = GetStats();
    ASSERT_EQ(Outcome(stats.get()), kQelOk);
    ASSERT_TRUE(WaitForRecord([](const ServiceRecord& record) {
        return CountProperty(record, QStringLiteral("LanguageID")) == 2;
    }));
    const ServiceRecord record = Record();
    EXPECT_EQ(record.connections, 2);
    EXPECT_EQ(CountProperty(record, QStringLiteral("ProjRoot")), 2);
    EXPECT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
}

INSTANTIATE_TEST_SUITE_P(Timing, WorkerDrop,
                         ::testing::Values(DropCase{"EarlyDropWaitsTheLongDelay", kNever, 50,
                                                    kNever},
                                           DropCase{"LateDropWaitsTheShortDelay", 0, kNever, 50}),
                         CaseName());

TEST_F(WorkerSupervision, AServiceThatEndsIsStartedAgainAndSetUpAgain) {
    StartClient(kIndexerBin, DropScript());
    Remember();
    Break("Exit", 710);
    QelRef<Trel::ISearchFuture> stats = GetStats();
    ASSERT_EQ(Outcome(stats.get()), kQelOk);
    // The new process started its record afresh: one connection, the settings and the request.
    ASSERT_TRUE(
        WaitForRecord([](const ServiceRecord& record) { return record.frames.size() == 3; }));
    const ServiceRecord record = Record();
    EXPECT_EQ(record.connections, 1);
    EXPECT_EQ(CountProperty(record, QStringLiteral("ProjRoot")), 1);
    EXPECT_EQ(CountProperty(record, QStringLiteral("LanguageID")), 1);
}

TEST_F(WorkerSupervision, ANegativeLengthDropsTheConnection) {
    LogCapture log;
    const QJsonObject broken = RawHeader(720, -5, QStringLiteral("xx"));
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("Broken"), {broken})}));
    Break("Broken", 720);
    EXPECT_TRUE(log.Contains(QStringLiteral("Broken reply stream (frame length -5)")));
    EXPECT_EQ(log.CategoryOf(QStringLiteral("Broken reply stream")),
              QStringLiteral("trel.search.reply"));
    QelRef<Trel::ISearchFuture> stats = GetStats();
    EXPECT_EQ(Outcome(stats.get()), kQelOk);
}

long VirtualPeakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmPeak:")) {
            return line.mid(7).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

TEST_F(WorkerSupervision, AHugeAnnouncedLengthIsNotReservedUpFront) {
    constexpr int kAnnounced = 250 * 1024 * 1024;
    const QJsonObject huge = RawHeader(730, kAnnounced, QStringLiteral("<ZentSearchReply"));
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("Huge"),
                                          {huge, Step("delayMs", 50), Step("close", true)})}));
    const long before = VirtualPeakKiB();
    ASSERT_GT(before, 0);
    Break("Huge", 730);
    // Reserving the announced length would raise the peak by all of it at once.
    EXPECT_LT(VirtualPeakKiB() - before, kAnnounced / 1024 / 2);
}

TEST_F(WorkerSupervision, SequentialRequestsDoNotWaitForMoreReplyBytes) {
    StartClient(kIndexerBin, Script({}));
    QElapsedTimer elapsed;
    elapsed.start();
    constexpr int kRequests = 200;
    for (int i = 0; i < kRequests; ++i) {
        QelRef<Trel::ISearchFuture> stats = GetStats();
        ASSERT_EQ(Outcome(stats.get()), kQelOk) << i;
    }
    // A worker that waited a second after every reply would need kRequests seconds.
    EXPECT_LT(elapsed.elapsed(), kRequests * 1000 / 4);
}

} // namespace
