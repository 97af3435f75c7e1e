// A client that meets the end of a resource while it starts: no thread for the module's reaper
// or for the worker, no process for the service, no file descriptor for the worker's thread.
// Each case fails the initialisation with a clear text, lets the stop complete, and touches no
// other process of the user. The client runs in ResourceLimitProbe, a process of its own, since
// the process limit must bind a user other than root (root ignores it) and neither limit may
// bind this test. The probe runs from copies in a folder that its user owns, since another user
// may not pass through the folders above the build (a checkout in a home folder that only its
// owner may enter).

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

bool Own(const QString& path, uid_t uid) {
    return ::chown(QFile::encodeName(path).constData(), uid, static_cast<gid_t>(-1)) == 0;
}

// Makes `folder`, owned by `uid`, and copies into it what the probe runs: its own program, the
// libraries it loads from the build (found beside it) and the service it starts (which the
// launcher looks for beside the platform library).
::testing::AssertionResult GiveTheProbeItsFiles(const QString& folder, uid_t uid) {
    if (!QDir().mkdir(folder) || !Own(folder, uid)) {
        return ::testing::AssertionFailure() << "cannot make " << folder.toStdString();
    }
    for (const QString& name : QStringLiteral(TREL_PROBE_FILES).split(QLatin1Char(':'))) {
        const QString copy = folder + QLatin1Char('/') + name;
        if (!QFile::copy(TrelTest::ServiceBinDir() + QLatin1Char('/') + name, copy) ||
            !Own(copy, uid)) {
            return ::testing::AssertionFailure() << "cannot copy " << name.toStdString();
        }
    }
    return ::testing::AssertionSuccess();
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
    // The probe's own folder for its sockets and its files, which that user may use.
    QTemporaryDir scratch(QFileInfo(QDir::tempPath()).absolutePath() +
                          QStringLiteral("/trel-forklimit-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(Own(scratch.path(), uid));
    const QString bin = scratch.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(GiveTheProbeItsFiles(bin, uid));

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(bin + QStringLiteral("/ResourceLimitProbe"),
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
