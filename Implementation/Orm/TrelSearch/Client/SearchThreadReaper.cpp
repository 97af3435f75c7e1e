#include "Implementation/Orm/TrelSearch/Client/SearchThreadReaper.h"

#include "Implementation/Orm/TrelSearch/Client/ModulePin.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace TrelImpl {

namespace {

// Bounds the wait at unload for worker threads that are still running; a thread of a client
// the host never released would otherwise hold up the process's exit.
constexpr int kUnloadWaitMs = 5000;

class Reaper : public QThread {
public:
    Reaper() { setObjectName(QStringLiteral("TrelThreadReaper")); }

    ~Reaper() override {
        if (!isRunning() && !isFinished()) {
            // It never ran, so it adopted nothing.
            return;
        }
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AllGone.wait_for(lock, std::chrono::milliseconds(kUnloadWaitMs),
                           [this]() { return m_Live.empty(); });
        // Threads still running past the bound are left alone: they must no longer reach us.
        for (QThread* thread : m_Live) {
            QObject::disconnect(thread, &QThread::finished, nullptr, nullptr);
        }
        m_Stop = true;
        m_Wake.notify_all();
        // The loop's last step is under the mutex, so everything it did is ordered before ours.
        m_AllGone.wait(lock, [this]() { return m_Done; });
        lock.unlock();
        wait();
    }

    bool Adopt(QThread* thread) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!StartedLocked()) {
                return false;
            }
            m_Live.insert(thread);
        }
        // Runs on the finishing thread itself, so no event loop is needed anywhere.
        QObject::connect(
            thread, &QThread::finished, thread, [this, thread]() { Finished(thread); },
            Qt::DirectConnection);
        return true;
    }

    void Disown(QThread* thread) {
        QObject::disconnect(thread, &QThread::finished, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live.erase(thread);
        if (m_Live.empty()) {
            m_AllGone.notify_all();
        }
    }

protected:
    void run() override {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [this]() { return m_Stop || !m_Finished.empty(); });
            while (!m_Finished.empty()) {
                QThread* thread = m_Finished.front();
                m_Finished.pop_front();
                lock.unlock();
                // `finished` is emitted before the thread's last steps; wait() returns after.
                thread->wait();
                delete thread;
                lock.lock();
                m_Live.erase(thread);
            }
            if (m_Live.empty()) {
                m_AllGone.notify_all();
            }
            if (m_Stop) {
                m_Done = true;
                m_AllGone.notify_all();
                return;
            }
        }
    }

private:
    // Started at the first adoption, and again at a later one if the system refused it a thread.
    bool StartedLocked() {
        if (!isRunning()) {
            start();
        }
        return isRunning();
    }

    void Finished(QThread* thread) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Finished.push_back(thread);
        m_Wake.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_AllGone;
    std::set<QThread*> m_Live;       // adopted and not yet deleted; guarded by m_Mutex
    std::deque<QThread*> m_Finished; // finished, waiting to be deleted; guarded by m_Mutex
    bool m_Stop = false;             // guarded by m_Mutex
    bool m_Done = false;             // the loop has ended; guarded by m_Mutex
};

// Where the module cannot wait for threads as it unloads, it stays loaded once it has started
// any, and the reaper lives as long as the process: the system ends its threads at exit.
Reaper& TheReaper() {
    static Reaper* const pinned = PinModuleForThreads() ? new Reaper : nullptr;
    if (pinned) {
        return *pinned;
    }
    static Reaper reaper;
    return reaper;
}

} // namespace

bool SearchThreadReaper::Adopt(QThread* thread) {
    return TheReaper().Adopt(thread);
}

void SearchThreadReaper::Disown(QThread* thread) {
    TheReaper().Disown(thread);
}

} // namespace TrelImpl
