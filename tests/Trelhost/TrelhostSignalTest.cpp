// trelhost ended by a signal while it waits on a request: a termination, a hang-up and a second
// Ctrl-C still end it at once, by that signal, and none leaves its service folder behind.

#include "tests/Support/ProcessControl.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Trelhost/TrelhostRun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace TrelTest;

QStringList ServiceFolders() {
    return QDir::temp().entryList({QStringLiteral("trelhost-*")}, QDir::Dirs | QDir::Hidden);
}

// The folder holds the service's socket once the service listens.
bool ServiceListens() {
    const QStringList folders = ServiceFolders();
    return folders.size() == 1 &&
           !QDir(QDir::temp().filePath(folders.first())).isEmpty(QDir::AllEntries | QDir::System);
}

// A child process of `pid`, from the parent ids in /proc, or 0.
qint64 ChildOf(qint64 pid) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid) {
            return entry.toLongLong();
        }
    }
    return 0;
}

struct EndingSignal {
    const char* name;
    int signal;
    bool afterCtrlC; // sent while the first Ctrl-C's orderly end is under way
};

void PrintTo(const EndingSignal& c, std::ostream* os) {
    *os << c.name;
}

class TrelhostSignal : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(TrelhostSignal, EndsTrelhostAtOnceAndRemovesTheServiceFolder) {
    const EndingSignal& ending = GetParam();
    const QJsonObject silentStats = Script({Rule(QStringLiteral("GetStats"), QJsonArray{})});
    auto process =
        StartTrelhost({QStringLiteral("--arg"), QStringLiteral("-script"), QStringLiteral("--arg"),
                       WriteServiceScript(silentStats), QStringLiteral("stats")});
    ASSERT_TRUE(process->waitForStarted());
    ASSERT_TRUE(WaitUntil(&ServiceListens))
        << ServiceFolders().join(QLatin1Char(' ')).toStdString();
    qint64 service = 0;
    ASSERT_TRUE(WaitUntil([&] { return (service = ChildOf(process->processId())) > 0; }));
    const auto pid = static_cast<pid_t>(process->processId());
    if (ending.afterCtrlC) {
        // A frozen service holds the orderly end up for the launcher's grace period.
        ASSERT_TRUE(FreezeProcess(service));
        ::kill(pid, SIGINT);
        ASSERT_TRUE(WaitUntil([&] {
            return process->readAllStandardError().contains("interrupted") ||
                   process->state() != QProcess::Running;
        }));
    }
    ::kill(pid, ending.signal);
    const bool finished = process->waitForFinished(kTrelhostTimeoutMs);
    ThawProcess(service);
    KillProcess(service);
    ASSERT_TRUE(finished);

    EXPECT_EQ(process->exitStatus(), QProcess::CrashExit) << process->exitCode();
    EXPECT_TRUE(ServiceFolders().isEmpty())
        << ServiceFolders().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, TrelhostSignal,
                         ::testing::Values(EndingSignal{"Terminate", SIGTERM, false},
                                           EndingSignal{"HangUp", SIGHUP, false},
                                           EndingSignal{"SecondCtrlC", SIGINT, true}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
