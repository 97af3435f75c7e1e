#pragma once

#include <QSemaphore>
#include <QString>

// One request of the direct client: the host thread waits on it, the client's own thread
// completes it with the reply's "Result" "Action".
class DirectRequest {
public:
    void Wait() { m_Done.acquire(); }
    // Read only after Wait: the semaphore orders the write before it.
    const QString& Action() const { return m_Action; }
    void Complete(const QString& action) {
        m_Action = action;
        m_Done.release();
    }

private:
    QSemaphore m_Done;
    QString m_Action;
};
