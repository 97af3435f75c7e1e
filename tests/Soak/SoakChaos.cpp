/*
 * Injects one random fault at a time from a worker thread: a killed service, a frozen one or a cut
 * connection. Run alternates a pause with a fault until Stop sets m_Stopping and wakes it. After
 * Start, only the worker draws from m_Random, so it needs no lock.
 */
#include "tests/Soak/SoakChaos.h"

#include "tests/Soak/ServiceProcesses.h"
#include "tests/Support/ProcessControl.h"

#include <chrono>

namespace TrelTest {

namespace {

// Quiet time between two faults, so that requests flow in between.
constexpr int kMinGapMs = 30;
constexpr int kMaxGapMs = 250;

} // namespace

SoakChaos::SoakChaos(std::function<void(unsigned)> cut, int maxStopMs, unsigned seed)
    : m_Cut(std::move(cut)), m_MaxStopMs(maxStopMs), m_Random(seed) {}

SoakChaos::~SoakChaos() {
    Stop();
}

void SoakChaos::Start() {
    m_Thread = std::thread([this] { Run(); });
}

void SoakChaos::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex, so the worker cannot miss the wake-up between checking the flag and
        // going to sleep.
        m_Stopping = true;
    }
    m_Wake.notify_all();
    // Lets the destructor call Stop again after an explicit Stop, or without any Start.
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

SoakChaos::Counts SoakChaos::Injected() const {
    return {m_Kills.load(), m_Stops.load(), m_Cuts.load(), m_Unthawed.load()};
}

bool SoakChaos::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return !m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Stopping; });
}

void SoakChaos::Run() {
    std::uniform_int_distribution<int> gap(kMinGapMs, kMaxGapMs);
    while (Pause(gap(m_Random))) {
        switch (m_Random() % 3) {
        case 0:
            Kill();
            break;
        case 1:
            Freeze();
            break;
        default:
            m_Cut(static_cast<unsigned>(m_Random()));
            m_Cuts.fetch_add(1);
            break;
        }
    }
}

void SoakChaos::Kill() {
    const std::vector<qint64> pids = ChildServicePids();
    // The process may have ended since it was listed, so only a kill that succeeds is counted.
    if (!pids.empty() && KillProcess(pids[m_Random() % pids.size()])) {
        m_Kills.fetch_add(1);
    }
}

void SoakChaos::Freeze() {
    const std::vector<qint64> pids = ChildServicePids();
    if (pids.empty()) {
        return;
    }
    const qint64 pid = pids[m_Random() % pids.size()];
    if (!FreezeProcess(pid)) {
        return;
    }
    m_Stops.fetch_add(1);
    // The freeze ends early when the load is over, so shutdown never meets a frozen service.
    std::uniform_int_distribution<int> length(1, m_MaxStopMs);
    // The result is ignored on purpose: stopping or not, the service must be thawed, and Run's
    // next Pause ends the loop.
    Pause(length(m_Random));
    if (!ThawProcess(pid) && KillProcess(pid)) {
        m_Unthawed.fetch_add(1);
    }
}

} // namespace TrelTest
