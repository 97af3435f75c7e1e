/*
 * Checks which programs the launcher agrees to start, how it passes arguments, and what it reports
 * when the service ends by itself, after setStop or through the launcher's destruction. The tests
 * start a service through the fixture, then compare the signal counters, isAppRunning and the
 * service's own record file. Signals and record lines arrive some time after the action that
 * causes them, so the tests poll with WaitUntil before they compare.
 */
#include "tests/Launcher/LauncherFixture.h"
#include "tests/Support/ProcessControl.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using TrelTest::LauncherFixture;
using TrelTest::ProcessAlive;
using TrelTest::RecordedPid;
using TrelTest::ServiceRecord;
using TrelTest::WaitUntil;

namespace {

TEST_F(LauncherFixture, InitTakesOnlyTheServiceNames) {
    // Near misses of the accepted names: wrong case, a trailing space, an added extension and
    // several forms of path. The name has to match exactly.
    const char* refused[] = {"",
                             "sh",
                             "zentbinindexer",
                             "ZentBinIndexer ",
                             "ZentBinIndexer.exe",
                             "./ZentBinIndexer",
                             "../bin/ZentBinIndexer",
                             "bin/ZentSearch",
                             "ZentSearch\\ZentSearch",
                             "/bin/ZentSearch"};
    for (const char* name : refused) {
        EXPECT_FALSE(m_Launcher->Init(QString::fromUtf8(name), {})) << name;
        // Launch follows each refused Init to show that the refusal leaves nothing to start.
        m_Launcher->Launch();
        EXPECT_FALSE(m_Launcher->isAppRunning()) << name;
    }
    for (const char* name : {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"}) {
        EXPECT_TRUE(m_Launcher->Init(QString::fromUtf8(name), {})) << name;
    }
}

TEST_F(LauncherFixture, NeverRunsASameNamedProgramFromPathOrTheCurrentFolder) {
    const QString decoyFolder = TrelTest::LauncherTempPath(QStringLiteral("decoy"));
    ASSERT_TRUE(QDir().mkpath(decoyFolder));
    const QString marker = TrelTest::LauncherTempPath(QStringLiteral("decoy-ran"));
    QFile decoy(decoyFolder + QStringLiteral("/ZentBinIndexer"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    // The decoy leaves the marker as its first act, then prints ready and stays alive in cat, so a
    // launcher that picked it up would be caught by the marker file.
    decoy.write(
        QStringLiteral("#!/bin/sh\ntouch '%1'\necho ready\nexec cat\n").arg(marker).toUtf8());
    decoy.close();
    decoy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QString folder = QDir::currentPath();
    qputenv("PATH", QFile::encodeName(decoyFolder) + ':' + path);
    ASSERT_TRUE(QDir::setCurrent(decoyFolder));

    LaunchBinIndexer();

    // PATH and the current folder belong to the whole process. A failed ASSERT inside
    // LaunchBinIndexer returns only from that helper, so these two lines still run and later tests
    // find both restored.
    qputenv("PATH", path);
    QDir::setCurrent(folder);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(ProcessAlive(RecordedPid(m_Record)));
}

TEST_F(LauncherFixture, PassesEachArgumentAsOneWordWithoutAShell) {
    const QStringList words = {QStringLiteral("-logdir"), QStringLiteral("a b; echo x > y"),
                               QStringLiteral("$HOME"), QStringLiteral("'quoted'"),
                               QStringLiteral("*")};
    LaunchBinIndexer(words);
    const ServiceRecord record = TrelTest::ReadServiceRecord(m_Record);
    // The fixture puts -script and -record before the extra words, so only the tail of the
    // recorded arguments is compared.
    EXPECT_EQ(record.arguments.mid(record.arguments.size() - words.size()), words);
}

TEST_F(LauncherFixture, ServesOnTheKindsNameAndLaunchWhileRunningKeepsTheProcess) {
    LaunchBinIndexer();
    const qint64 pid = RecordedPid(m_Record);
    Send("GetStats", 5);
    ASSERT_TRUE(
        WaitUntil([this] { return TrelTest::ReadServiceRecord(m_Record).frames.size() == 1; }));

    m_Launcher->Launch();
    EXPECT_TRUE(m_Launcher->isAppRunning());
    Send("GetStats", 6);
    ASSERT_TRUE(
        WaitUntil([this] { return TrelTest::ReadServiceRecord(m_Record).frames.size() == 2; }));
    // An unchanged pid together with a single launched signal shows that the second Launch neither
    // restarted the service nor announced it again.
    EXPECT_EQ(RecordedPid(m_Record), pid);
    EXPECT_EQ(m_Launched, 1);
    EXPECT_EQ(m_Relaunch, 0);
}

TEST_F(LauncherFixture, AServiceThatEndsByItselfAsksForARelaunch) {
    LaunchBinIndexer();
    const qint64 first = RecordedPid(m_Record);
    Send("Quit", 9);
    ASSERT_TRUE(WaitUntil([this] { return m_Relaunch == 1; }));
    EXPECT_FALSE(m_Launcher->isAppRunning());

    m_Launcher->Launch();
    EXPECT_TRUE(m_Launcher->isAppRunning());
    ASSERT_TRUE(WaitUntil([this] { return m_Launched == 2; }));
    // The new process may write its record after the launched signal, so the test waits for the
    // pid to change instead of reading it once.
    EXPECT_TRUE(WaitUntil([&] { return RecordedPid(m_Record) != first; }));
}

TEST_F(LauncherFixture, AfterSetStopNothingIsStartedOrReported) {
    LaunchBinIndexer();
    m_Launcher->setStop();
    Send("Quit", 9);
    // The process's end is seen on this thread together with its finished signal.
    ASSERT_TRUE(WaitUntil([this] { return !m_Launcher->isAppRunning(); }));
    // Delivers anything still queued for this thread, so a late relaunch signal would be counted
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Relaunch, 0);
    m_Launcher->Launch();
    EXPECT_FALSE(m_Launcher->isAppRunning());
}

TEST_F(LauncherFixture, DestructionEndsTheService) {
    LaunchBinIndexer();
    const qint64 pid = RecordedPid(m_Record);
    ASSERT_TRUE(ProcessAlive(pid));
    m_Launcher.reset();
    // The launcher has reaped the process, so its id is gone at once.
    EXPECT_FALSE(ProcessAlive(pid));
}

} // namespace
