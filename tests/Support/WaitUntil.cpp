/*
 * Polls a condition from a timer inside a nested event loop, so the thread's events keep running
 * between checks.
 */
#include "tests/Support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace TrelTest {

namespace {

constexpr int kPollMs = 10;

} // namespace

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    if (pred()) {
        return true;
    }
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // Evaluated before the deadline is looked at, so a success on the last tick counts.
        held = pred();
        if (held || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start(kPollMs);
    loop.exec();
    return held;
}

} // namespace TrelTest
