/*
 * Controls processes by pid through POSIX signals and reads their arguments from /proc. Each
 * signal is sent only for a pid above 0, because kill takes 0 and negative values as process
 * groups.
 */
#include "tests/Support/ProcessControl.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace TrelTest {

// Signal 0 delivers nothing and only tests for the process. An error other than ESRCH, such as
// EPERM, still means that it exists.
bool ProcessAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

bool EndProcess(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool KillProcess(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool FreezeProcess(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0;
}

bool ThawProcess(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGCONT) == 0;
}

QStringList CommandLineOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("<unreadable>")};
    }
    QStringList words;
    for (const QByteArray& word : file.readAll().split('\0')) {
        words << QString::fromUtf8(word);
    }
    // The text ends with a NUL, so the last piece is empty.
    return words.mid(1, words.size() - 2);
}

void PrepareForTerminateRequests(QProcess&) {}

bool CanRequestTerminate() {
    return true;
}

bool RequestTerminate(QProcess& process) {
    if (process.state() != QProcess::Running) {
        return false;
    }
    process.terminate();
    return true;
}

} // namespace TrelTest
