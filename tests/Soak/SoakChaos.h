#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace TrelTest {

// Faults injected into the running services while a load runs: a service killed outright
// (SIGKILL), a service frozen for a while (SIGSTOP, then SIGCONT), and a connection closed in the
// middle of a reply frame (through `cut`, which asks one client's service to do it). One fault at
// a time, at random moments, until Stop. A frozen service that does not run again when thawed
// is killed, so that its requests fail as they must instead of waiting for ever.
//
// The services are found as the children of this process that run one of the service programs,
// which is what the plug-in's launcher starts (ServiceProcesses.h).
class SoakChaos {
public:
    struct Counts {
        int64_t kills = 0;
        int64_t stops = 0;
        int64_t cuts = 0;
        int64_t unthawed = 0; // frozen services that would not run again, killed instead
    };

    SoakChaos(std::function<void(unsigned pick)> cut, int maxStopMs, unsigned seed);
    ~SoakChaos();
    Q_DISABLE_COPY(SoakChaos)

    void Start();
    // Returns once the last fault is over (a frozen service runs again).
    void Stop();
    Counts Injected() const;

private:
    void Run();
    // Waits up to `ms`, or less when Stop is called; false once stopping.
    bool Pause(int ms);
    void Kill();
    void Freeze();

    std::function<void(unsigned)> m_Cut;
    int m_MaxStopMs;
    std::minstd_rand m_Random;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopping = false; // guarded by m_Mutex
    std::atomic<int64_t> m_Kills{0};
    std::atomic<int64_t> m_Stops{0};
    std::atomic<int64_t> m_Cuts{0};
    std::atomic<int64_t> m_Unthawed{0};
};

} // namespace TrelTest
