#include "tests/Support/ProcessControl.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace TrelTest {

bool ProcessAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

bool EndProcess(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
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
