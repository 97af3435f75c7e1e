// The load and soak: a short load that runs with every test run, and the full one (16 clients
// of mixed kinds, 8 host threads each, 100,000 requests of every type, two forced restarts)
// that runs only with `ctest -C soak -L soak` (see CMakeLists.txt). Both print their figures.

#include "tests/Soak/SoakLoad.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace TrelTest;

namespace {

// The allocator's figures mean nothing under a sanitizer, which checks leaks itself.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapIsMeasurable = false;
#else
constexpr bool kHeapIsMeasurable = true;
#endif
// What Qt and the C library keep for themselves after the first use of threads and sockets.
constexpr long kHeapSlackKiB = 4 * 1024;

void RunAndReport(const SoakLoad::Shape& shape) {
    SoakLoad load(shape);
    const SoakLoad::Figures figures = load.Run();
    const double rate = figures.seconds > 0 ? figures.requests / figures.seconds : 0;
    std::printf("soak: %d clients x %d threads, %lld requests in %.1f s = %.0f requests/s; "
                "%lld lost to restarts, %lld cancelled; peak RSS %ld KiB; heap %ld -> %ld KiB\n",
                shape.clients, shape.threadsPerClient, static_cast<long long>(figures.requests),
                figures.seconds, rate, static_cast<long long>(figures.lostToRestarts),
                static_cast<long long>(figures.cancelled), figures.peakRssKiB,
                figures.heapBeforeKiB, figures.heapAfterKiB);
    if (shape.chaos) {
        std::printf("chaos: %lld kills, %lld freezes (up to %d ms, %lld killed as they would "
                    "not thaw), %lld cuts mid-frame; "
                    "outcomes: %lld succeeded, %lld failed with a fault's text, %lld cancelled\n",
                    static_cast<long long>(figures.kills), static_cast<long long>(figures.stops),
                    shape.maxStopMs, static_cast<long long>(figures.unthawed),
                    static_cast<long long>(figures.cuts), static_cast<long long>(figures.succeeded),
                    static_cast<long long>(figures.failedClearly),
                    static_cast<long long>(figures.cancelled));
        EXPECT_GT(figures.kills + figures.stops + figures.cuts, 0) << "no fault was injected";
    }
    ::testing::Test::RecordProperty("requests", static_cast<int>(figures.requests));
    ::testing::Test::RecordProperty("requestsPerSecond", static_cast<int>(rate));
    ::testing::Test::RecordProperty("peakRssKiB", static_cast<int>(figures.peakRssKiB));
    EXPECT_GE(figures.requests, int64_t(shape.requestsPerType) * 9);
    if (kHeapIsMeasurable) {
        EXPECT_LE(figures.heapAfterKiB, figures.heapBeforeKiB + kHeapSlackKiB)
            << "memory is not back to where it started";
    }
}

TEST(Soak, ShortLoad) {
    RunAndReport({/*clients*/ 4, /*threadsPerClient*/ 2, /*requestsPerType*/ 300,
                  /*restarts*/ 2, /*cancelPercent*/ 5});
}

// Services killed, frozen for up to maxStopMs and cut off mid-frame at random while 16 clients
// of the three kinds drive every request type, until at least minFaults faults were injected.
SoakLoad::Shape Chaos(int threadsPerClient, int requestsPerType, int maxStopMs, int minFaults) {
    SoakLoad::Shape shape{/*clients*/ 16, threadsPerClient, requestsPerType, /*restarts*/ 0,
                          /*cancelPercent*/ 5};
    shape.chaos = true;
    shape.maxStopMs = maxStopMs;
    shape.minFaults = minFaults;
    return shape;
}

TEST(Soak, ChaosShortLoad) {
    RunAndReport(Chaos(/*threadsPerClient*/ 1, /*requestsPerType*/ 300, /*maxStopMs*/ 400,
                       /*minFaults*/ 24));
}

TEST(Soak, DISABLED_ChaosLoad) {
    RunAndReport(Chaos(/*threadsPerClient*/ 4, /*requestsPerType*/ 20000, /*maxStopMs*/ 3000,
                       /*minFaults*/ 300));
}

TEST(Soak, DISABLED_FullLoad) {
    RunAndReport({/*clients*/ 16, /*threadsPerClient*/ 8, /*requestsPerType*/ 100000,
                  /*restarts*/ 2, /*cancelPercent*/ 5});
}

} // namespace
