/*
 * Starts threads that wait at a shared gate, opens it once all are created, and joins them.
 */
#include "tests/Support/HostThreads.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace TrelTest {

void OnHostThreads(int count, const std::function<void(int thread)>& body) {
    std::mutex mutex;
    std::condition_variable gate;
    bool open = false; // guarded by mutex
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                gate.wait(lock, [&] { return open; });
            }
            // Runs after the lock is released; otherwise the bodies would run one after another.
            body(t);
        });
    }
    {
        // Set under the mutex, so no thread can miss the notification between testing the flag and
        // sleeping.
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    gate.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace TrelTest
