#include "StandIns/Platform/ServiceChildProcess.h"

#include <unistd.h>

ServiceChildProcess::ServiceChildProcess(QObject* parent) : QProcess(parent) {}

// A session of its own, and so a process group of its own with no controlling terminal: the
// terminal's Ctrl-C, Ctrl-\ and hang-up reach the host alone, and the service's own lines on
// the host's terminal never stop it for writing from the background. setsid() is
// async-signal-safe, as a forked child of a threaded process needs; it fails only for a group
// leader, which a freshly forked child is not.
void ServiceChildProcess::setupChildProcess() {
    setsid();
}
