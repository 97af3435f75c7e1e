#pragma once

#include <QDeadlineTimer>
#include <QProcess>

namespace TrelService {

// What a program that starts a service itself (a test, a benchmark) waits for before it
// connects: the process starts within `timeoutMs`, then prints its first line within as long
// again, and that line says "ready" (Windows programs end it with "\r\n"). False when it does
// not start, ends, stays silent or says anything else.
inline bool WaitUntilReady(QProcess& process, int timeoutMs) {
    if (!process.waitForStarted(timeoutMs)) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
    }
    return process.readLine().trimmed() == "ready";
}

} // namespace TrelService
