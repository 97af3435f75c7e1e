#include "Implementation/Orm/TrelSearch/Client/SearchThreadReaper.h"

#include "Implementation/Orm/TrelSearch/Client/ModulePin.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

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
        // What waits for a thread that outlived the bound is not kept from the host for ever.
        std::map<QThread*, Tasks> late;
        late.swap(m_AfterEnd);
        lock.unlock();
        wait();
        for (auto& entry : late) {
            Run(entry.second);
        }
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
        Tasks tasks;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Live.erase(thread);
            tasks = TakeTasksLocked(thread);
            if (m_Live.empty()) {
                m_AllGone.notify_all();
            }
        }
        Run(tasks);
    }

    void AfterEnd(QThread* thread, std::function<void()> then) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Live.count(thread) != 0) {
                m_AfterEnd[thread].push_back(std::move(then));
                return;
            }
        }
        then();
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
                Tasks tasks = TakeTasksLocked(thread);
                lock.unlock();
                Run(tasks);
                lock.lock();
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
    using Tasks = std::vector<std::function<void()>>;

    Tasks TakeTasksLocked(QThread* thread) {
        Tasks tasks;
        const auto found = m_AfterEnd.find(thread);
        if (found != m_AfterEnd.end()) {
            tasks.swap(found->second);
            m_AfterEnd.erase(found);
        }
        return tasks;
    }

    // Each task is released as soon as it has run, so what it holds goes with it.
    static void Run(Tasks& tasks) {
        for (std::function<void()>& task : tasks) {
            task();
            task = nullptr;
        }
    }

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
    std::set<QThread*> m_Live;            // adopted and not yet deleted; guarded by m_Mutex
    std::deque<QThread*> m_Finished;      // finished, waiting to be deleted; guarded by m_Mutex
    std::map<QThread*, Tasks> m_AfterEnd; // run once the thread has returned; by m_Mutex
    bool m_Stop = false;                  // guarded by m_Mutex
    bool m_Done = false;                  // the loop has ended; guarded by m_Mutex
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

void SearchThreadReaper::AfterEnd(QThread* thread, std::function<void()> then) {
    TheReaper().AfterEnd(thread, std::move(then));
}

} // namespace TrelImpl
