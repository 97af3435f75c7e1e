// A service start that fails because the user may start no more processes: the client reports
// a failed initialisation, and no other process of the user is touched. The client runs in
// ForkLimitProbe, a process of its own, since the limit must bind a user other than root (root
// ignores it) and must not bind this test.

#include "tests/Support/ServiceScript.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(ForkFailure, FailsTheInitialisationAndSignalsNoOtherProcessOfTheUser) {
    const uid_t uid = ProbeUser();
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
    probe.start(TrelTest::ServiceBinDir() + QStringLiteral("/ForkLimitProbe"),
                {QString::number(uid)});
    ASSERT_TRUE(probe.waitForFinished(kProbeWaitMs));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << "the probe could not set itself up";

    const QStringList lines =
        QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0).toStdString(), "init 80000008 Failed to start server");
    EXPECT_EQ(lines.value(1).toStdString(), "sibling alive");
}

} // namespace
