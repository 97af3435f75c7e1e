// A service whose end the launcher never gets to see. The child-exit signal is held back from the
// test's thread, the only one that could take it, which is how it looks when the signal goes to a
// thread that does not get to handle it. Ending the service must still come back within the
// terminate grace and the kill wait, rather than blocking in QProcess's destructor for a further 30
// s.

#include "tests/Launcher/LauncherFixture.h"
#include "tests/Support/LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

namespace {

using TrelTest::LauncherFixture;

// Threads of this process that could take SIGCHLD: its own blocked set does not include it.
int ThreadsTakingChildSignals() {
    int count = 0;
    const QStringList threads =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:")) {
                const qulonglong blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
                count += (blocked & (1ULL << (SIGCHLD - 1))) ? 0 : 1;
            }
        }
    }
    return count;
}

// Holds SIGCHLD back from the test's thread while it lives, then lets a pending one through.
class ChildSignalHeld {
public:
    ChildSignalHeld() {
        sigemptyset(&m_Set);
        sigaddset(&m_Set, SIGCHLD);
        pthread_sigmask(SIG_BLOCK, &m_Set, nullptr);
    }
    ~ChildSignalHeld() { pthread_sigmask(SIG_UNBLOCK, &m_Set, nullptr); }
    Q_DISABLE_COPY(ChildSignalHeld)

private:
    sigset_t m_Set;
};

TEST_F(LauncherFixture, EndingAServiceWhoseEndIsNeverSeenComesBackInBoundedTime) {
    const ChildSignalHeld held;
    ASSERT_EQ(ThreadsTakingChildSignals(), 0) << "a thread of the test could see the service end";
    LaunchBinIndexer();
    const qint64 pid = TrelTest::RecordedPid(m_Record);
    TrelTest::LogCapture log;
    QElapsedTimer ending;
    ending.start();
    m_Launcher.reset();
    // 1 s for the service to leave by itself and 5 s after it was killed; before, QProcess's
    // destructor waited 30 s more.
    EXPECT_LT(ending.elapsed(), TrelTest::kLauncherDeadlineMs);
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "ZentBinIndexer did not end within 5000 ms of being killed; it is no longer waited for")));
    EXPECT_EQ(log.CategoryOf(QStringLiteral("did not end within")),
              QStringLiteral("trel.search.launcher"));
    // It was killed all the same: no more than its exit status is left for the system to take.
    QFile state(QStringLiteral("/proc/%1/stat").arg(pid));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_TRUE(state.readAll().contains(") Z ")) << "the service is still running";
}

} // namespace
