#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstdint>

namespace TrelImpl {

// A latch that is set or clear, in one 32-bit word: set publishes whatever the setting thread
// stored before (release), and a thread that sees it set sees those stores (acquire).
//
// Setting it costs an atomic operation and nothing more while nobody waits: only a thread that
// has to block counts itself in the word, and only then does Set take a lock and wake. Blocked
// threads sleep on one of a fixed set of condition variables shared by all latches (chosen by
// the latch's address), so a latch needs no lock or wait object of its own.
class CompletionLatch {
public:
    CompletionLatch() = default;
    Q_DISABLE_COPY(CompletionLatch)

    bool IsSet() const { return (m_State.load(std::memory_order_acquire) & kSetBit) != 0; }
    // Sets the latch and wakes every thread blocked on it.
    void Set();
    // Clears the latch; later waits block until the next Set.
    void Clear() { m_State.fetch_and(~kSetBit, std::memory_order_acq_rel); }
    // Waits until the latch is set: `milliseconds` 0 only looks, a negative count waits without
    // limit. True when it is set.
    bool Wait(int32_t milliseconds);

private:
    static constexpr uint32_t kSetBit = 1;
    static constexpr uint32_t kOneWaiter = 2; // blocked threads are counted above the set bit

    bool WaitBlocking(int32_t milliseconds);

    std::atomic<uint32_t> m_State{0};
};

} // namespace TrelImpl
