/*
 * Holds one process-wide set of timings, copied in and out whole under a mutex.
 */
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"

#include <mutex>

namespace TrelImpl {

namespace {

std::mutex g_TimingsMutex;
SearchClientTimings g_Timings; // guarded by g_TimingsMutex

} // namespace

// The copy is made before the lock goes; a caller that keeps it misses later changes.
SearchClientTimings GetSearchClientTimings() {
    std::lock_guard<std::mutex> lock(g_TimingsMutex);
    return g_Timings;
}

void SetSearchClientTimings(const SearchClientTimings& timings) {
    std::lock_guard<std::mutex> lock(g_TimingsMutex);
    g_Timings = timings;
}

} // namespace TrelImpl
