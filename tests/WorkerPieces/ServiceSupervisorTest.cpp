#include "Implementation/Orm/TrelSearch/Client/ServiceSupervisor.h"

#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

#include <functional>

using TrelImpl::SearchClientTimings;
using TrelImpl::ServiceSupervisor;

namespace {

constexpr int kDeadlineMs = 10000;
constexpr int kNever = 1000000; // a delay no test waits for

// A supervisor on the test's thread, with shortened timings and handlers that count.
class ServiceSupervisorTest : public ::testing::Test {
protected:
    void SetUp() override { m_Saved = TrelImpl::GetSearchClientTimings(); }
    void TearDown() override {
        m_Supervisor.Stop();
        TrelImpl::SetSearchClientTimings(m_Saved);
    }

    // Processes the thread's events until `done` holds or the deadline passes.
    static bool WaitUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < kDeadlineMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return done();
    }

    static void UseTimings(int earlyDropWindowMs, int earlyDelayMs, int lateDelayMs) {
        SearchClientTimings timings;
        timings.earlyDropWindowMs = earlyDropWindowMs;
        timings.relaunchAfterEarlyDropMs = earlyDelayMs;
        timings.relaunchAfterLateDropMs = lateDelayMs;
        TrelImpl::SetSearchClientTimings(timings);
    }

    SearchClientTimings m_Saved;
    QObject m_Context;
    int m_Relaunches = 0;
    int m_Exhausted = 0;
    ServiceSupervisor m_Supervisor{ServiceSupervisor::Handlers{[] {}, [this] { ++m_Relaunches; },
                                                               [] {}, [this] { ++m_Exhausted; }}};
};

TEST_F(ServiceSupervisorTest, AServiceNeverLaunchedWaitsTheEarlyDelay) {
    UseTimings(kNever, 60, 10);
    m_Supervisor.Start(&m_Context);
    EXPECT_EQ(m_Supervisor.RelaunchDelayMs(), 60);
}

TEST_F(ServiceSupervisorTest, AProcessThatRanLongIsStartedAgainAtOnceAndClearsTheFailures) {
    UseTimings(0, kNever, kNever);
    m_Supervisor.Start(&m_Context);
    m_Supervisor.CountFailedStart(false);
    m_Supervisor.CountFailedStart(false);
    m_Supervisor.NoteProcessStarted();
    m_Supervisor.NoteProcessEnd(false);
    EXPECT_EQ(m_Supervisor.RelaunchDelayMs(), 0);
    m_Supervisor.ScheduleRelaunch();
    ASSERT_TRUE(WaitUntil([this] { return m_Relaunches == 1; }));
    m_Supervisor.RelaunchStarted();
    EXPECT_EQ(m_Supervisor.RelaunchDelayMs(), kNever) << "the at-once mark is used up";
    // Two more failures are not the third in a row: the long run cleared the count.
    m_Supervisor.CountFailedStart(false);
    m_Supervisor.CountFailedStart(false);
    EXPECT_EQ(m_Exhausted, 0);
}

TEST_F(ServiceSupervisorTest, OfTwoRelaunchesTheSoonerHolds) {
    UseTimings(0, kNever, kNever);
    m_Supervisor.Start(&m_Context);
    m_Supervisor.ScheduleRelaunch(); // never launched: the early delay
    m_Supervisor.NoteProcessStarted();
    m_Supervisor.NoteProcessEnd(false); // ran long: at once
    m_Supervisor.ScheduleRelaunch();
    ASSERT_TRUE(WaitUntil([this] { return m_Relaunches == 1; }));
    m_Supervisor.RelaunchStarted();
    m_Supervisor.NoteProcessStarted();
    m_Supervisor.NoteProcessEnd(false);
    m_Supervisor.ScheduleRelaunch(); // at once ...
    m_Supervisor.RelaunchStarted();
    m_Supervisor.ScheduleRelaunch(); // ... and a later one asked for after it does not delay it
    ASSERT_TRUE(WaitUntil([this] { return m_Relaunches == 2; }));
}

TEST_F(ServiceSupervisorTest, StartsThatKeepFailingAreGivenUpOnOnceUntilAConnection) {
    struct Case {
        const char* name;
        bool connected;
        int expectedExhausted;
    };
    for (const Case& c : {Case{"no connection", false, 1}, Case{"connected", true, 0}}) {
        SCOPED_TRACE(c.name);
        UseTimings(kNever, kNever, kNever);
        ServiceSupervisor supervisor({[] {}, [] {}, [] {}, [this] { ++m_Exhausted; }});
        m_Exhausted = 0;
        for (int i = 0; i < ServiceSupervisor::kMaxFailedStarts + 2; ++i) {
            supervisor.NoteProcessStarted();
            supervisor.NoteProcessEnd(c.connected); // ended within the early window
        }
        EXPECT_EQ(m_Exhausted, c.expectedExhausted);
        EXPECT_EQ(supervisor.StartsExhausted(), c.expectedExhausted != 0);
        EXPECT_EQ(supervisor.EndFailedStarts(), c.expectedExhausted != 0);
        EXPECT_FALSE(supervisor.StartsExhausted());
        EXPECT_FALSE(supervisor.EndFailedStarts());
    }
}

TEST_F(ServiceSupervisorTest, TheCommandLineTakesTheSettingsInTheServiceOrder) {
    m_Supervisor.SetLogDirectory(QStringLiteral("/logs"));
    m_Supervisor.SetLanguages(QStringLiteral("de,en"));
    m_Supervisor.SetCredentials(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("k"));
    m_Supervisor.SetCredentials(QStringLiteral("bob"), QStringLiteral("x"), QStringLiteral("y"));
    m_Supervisor.SetExtraArguments({QStringLiteral("-extra"), QStringLiteral("1")});
    TrelImpl::WorkgroupFlags flags;
    flags.installed = true;
    flags.remoteInstalled = true;
    TrelImpl::ServiceCommand command = m_Supervisor.Command(TrelImpl::kIndexerBin, flags);
    // Whether "-nouserplaced" is written depends on the feature toggles, not on the settings.
    command.arguments.removeAll(QStringLiteral("-nouserplaced"));
    EXPECT_EQ(command.processName, QStringLiteral("ZentBinIndexer"));
    EXPECT_EQ(command.arguments,
              QStringList({"-logdir", "/logs", "-languages", "de,en", "-user", "ann", "-pass", "pw",
                           "-key", "k", "-wginstalled", "-wgremoteinstalled", "-extra", "1"}));
    EXPECT_EQ(m_Supervisor.ServerName(), TrelImpl::IndexerServerName(TrelImpl::kIndexerBin));
    EXPECT_TRUE(m_Supervisor.Command(99, flags).processName.isEmpty());
    EXPECT_EQ(m_Supervisor.ServerName(), TrelImpl::IndexerServerName(TrelImpl::kIndexerBin))
        << "an unknown kind leaves the server name as it was";
}

} // namespace
