#include "Implementation/Orm/TrelSearch/Futures/CompletionLatch.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

namespace TrelImpl {

namespace {

// Enough that threads blocked on different latches seldom share one; a shared one only wakes
// them for a look at their own latch.
constexpr size_t kWaitPlaces = 64;

struct WaitPlace {
    std::mutex mutex;
    std::condition_variable woken;
};

// Built once in the module's own storage and never destroyed: a worker thread may still
// complete a future while the process runs its static destructors at exit. Nothing of them is
// on the heap, so a module that is unloaded leaves nothing behind.
WaitPlace* WaitPlaces() {
    alignas(WaitPlace) static unsigned char storage[sizeof(WaitPlace) * kWaitPlaces];
    static WaitPlace* const places = [] {
        auto* first = reinterpret_cast<WaitPlace*>(storage);
        for (size_t i = 0; i < kWaitPlaces; ++i) {
            new (first + i) WaitPlace;
        }
        return first;
    }();
    return places;
}

WaitPlace& WaitPlaceOf(const void* latch) {
    WaitPlace* const places = WaitPlaces();
    // Fibonacci hashing spreads objects that the allocator places at regular distances.
    const uint64_t hash =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(latch)) * UINT64_C(0x9E3779B97F4A7C15);
    return places[(hash >> 32) % kWaitPlaces];
}

} // namespace

void CompletionLatch::Set() {
    const uint32_t before = m_State.fetch_or(kSetBit, std::memory_order_acq_rel);
    if (before < kOneWaiter) {
        return;
    }
    // A waiter counts itself under the place's mutex and holds it until it sleeps, so once the
    // mutex has been taken here every counted waiter is asleep or has seen the latch set. The
    // wake comes after the mutex is let go, so the woken do not queue on it at once.
    WaitPlace& place = WaitPlaceOf(this);
    { std::lock_guard<std::mutex> lock(place.mutex); }
    place.woken.notify_all();
}

bool CompletionLatch::Wait(int32_t milliseconds) {
    if (IsSet()) {
        return true;
    }
    return milliseconds != 0 && WaitBlocking(milliseconds);
}

bool CompletionLatch::WaitBlocking(int32_t milliseconds) {
    WaitPlace& place = WaitPlaceOf(this);
    std::unique_lock<std::mutex> lock(place.mutex);
    m_State.fetch_add(kOneWaiter, std::memory_order_acq_rel);
    const auto isSet = [this] { return IsSet(); };
    bool set = true;
    if (milliseconds < 0) {
        place.woken.wait(lock, isSet);
    } else {
        set = place.woken.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet);
    }
    m_State.fetch_sub(kOneWaiter, std::memory_order_relaxed);
    return set;
}

} // namespace TrelImpl
