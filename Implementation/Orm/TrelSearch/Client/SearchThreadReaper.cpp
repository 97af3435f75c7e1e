#include "Implementation/Orm/TrelSearch/Client/SearchThreadReaper.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

namespace TrelImpl {

namespace {

// Bounds the wait at unload for worker threads that are still finishing; a thread of a client
// the host never released would otherwise hold up the process's exit.
constexpr int kUnloadWaitMs = 5000;

class Reaper {
public:
    Reaper() {
        m_Thread.setObjectName(QStringLiteral("TrelThreadReaper"));
        m_Thread.start();
    }

    ~Reaper() {
        {
            QMutexLocker lock(&m_Mutex);
            QDeadlineTimer deadline(kUnloadWaitMs);
            while (m_Live > 0 && !deadline.hasExpired()) {
                m_AllGone.wait(&m_Mutex, deadline);
            }
        }
        m_Thread.quit();
        m_Thread.wait();
    }

    void Adopt(QThread* thread) {
        {
            QMutexLocker lock(&m_Mutex);
            ++m_Live;
        }
        // The count drops while the thread object is destroyed, on the reaper's thread.
        QObject::connect(
            thread, &QObject::destroyed, &m_Thread, [this]() { Gone(); }, Qt::DirectConnection);
        // The thread's finished leads to its own deferred delete, run by the reaper's loop.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->moveToThread(&m_Thread);
    }

private:
    void Gone() {
        QMutexLocker lock(&m_Mutex);
        if (--m_Live == 0) {
            m_AllGone.wakeAll();
        }
    }

    QThread m_Thread;
    QMutex m_Mutex;
    QWaitCondition m_AllGone;
    int m_Live = 0; // guarded by m_Mutex
};

Reaper& TheReaper() {
    static Reaper reaper;
    return reaper;
}

} // namespace

void SearchThreadReaper::Adopt(QThread* thread) {
    TheReaper().Adopt(thread);
}

} // namespace TrelImpl
