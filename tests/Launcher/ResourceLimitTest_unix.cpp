// A client that meets the end of a resource while it starts: no thread for the module's reaper
// or for the worker, no process for the service, no file descriptor for the worker's thread.
// Each case fails the initialisation with a clear text, lets the stop complete, and touches no
// other process of the user. The client runs in ResourceLimitProbe, a process of its own, since
// the process limit must bind a user other than root (root ignores it) and neither limit may
// bind this test.

#include "tests/Support/CaseTable.h"
#include "tests/Support/ServiceScript.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

constexpr int kProbeWaitMs = 60000;

// As root, a user id of this run alone, so no other process counts against its limit.
uid_t ProbeUser() {
    constexpr uid_t kFirstProbeUser = 3000000;
    constexpr uid_t kProbeUsers = 1000000;
    return ::getuid() == 0 ? kFirstProbeUser + static_cast<uid_t>(::getpid()) % kProbeUsers
                           : ::getuid();
}

struct LimitCase {
    const char* name;
    const char* resource;
    int room; // how many more processes (threads included) or descriptors the limit allows
    const char* init;
};

const LimitCase kLimits[] = {
    {"NoThreadForTheReaper", "processes", 0,
     "init 80000008 The search client's worker thread could not be started"},
    {"NoThreadForTheWorker", "processes", 1,
     "init 80000008 The search client's worker thread could not be started"},
    // The reaper's and the worker's threads, and no process for the service.
    {"NoProcessForTheService", "processes", 2, "init 80000008 Failed to start server"},
    {"NoDescriptorLeft", "descriptors", 0,
     "init 80000008 Too few file descriptors are free to start the search client's worker "
     "thread"},
    {"OneDescriptorLeft", "descriptors", 1,
     "init 80000008 Too few file descriptors are free to start the search client's worker "
     "thread"},
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class ResourceLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ResourceLimit, FailsTheInitialisationAndSignalsNoOtherProcessOfTheUser) {
    const LimitCase& c = GetParam();
    const bool processes = std::string(c.resource) == "processes";
    const uid_t uid = processes ? ProbeUser() : ::getuid();
    // The probe's own folder for its sockets, which that user may use.
    QTemporaryDir scratch(QFileInfo(QDir::tempPath()).absolutePath() +
                          QStringLiteral("/trel-forklimit-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QByteArray folder = QFile::encodeName(scratch.path());
    ASSERT_EQ(::chown(folder.constData(), uid, uid), 0);

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(TrelTest::ServiceBinDir() + QStringLiteral("/ResourceLimitProbe"),
                {QString::number(uid), QString::fromLatin1(c.resource), QString::number(c.room)});
    ASSERT_TRUE(probe.waitForFinished(kProbeWaitMs));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << "the probe could not set itself up";

    const QStringList lines =
        QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0).toStdString(), c.init);
    EXPECT_EQ(lines.value(1).toStdString(), "stop 00000000");
    EXPECT_EQ(lines.value(2).toStdString(), "sibling alive");
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceLimit, ::testing::ValuesIn(kLimits), TrelTest::CaseName());

} // namespace
