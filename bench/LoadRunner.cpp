/*
 * Issues requests on a channel and waits for them, taking wall time and process CPU time around
 * the whole load. Sequential keeps to slot 0 and also times each round trip; Pipelined splits the
 * slots into one window per host thread and lets RunWindow cycle through each.
 */
#include "bench/LoadRunner.h"

#include "bench/ProcessMeter.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One host thread's share: slots [first, first + window), requests in order, each slot reused
// once its previous request completed.
void RunWindow(RequestChannel& channel, int first, int window, int requests) {
    // With window 4 and 10 requests, requests 0 to 3 fill the slots, request 4 waits for slot 0
    // and reuses it, and request 9 lands in slot 1.
    for (int i = 0; i < requests; ++i) {
        const int slot = first + i % window;
        if (i >= window) {
            channel.Await(slot);
        }
        channel.Issue(slot);
    }
    // The last left requests are still in flight. In the same example these are 6 to 9, awaited
    // oldest first in slots 2, 3, 0 and 1.
    const int left = requests < window ? requests : window;
    for (int i = requests - left; i < requests; ++i) {
        channel.Await(first + i % window);
    }
}

} // namespace

LoadResult LoadRunner::Sequential(RequestChannel& channel, int requests) {
    LoadResult result;
    result.requests = requests;
    result.latenciesUs.Reserve(static_cast<size_t>(requests));
    channel.Reserve(1);
    const double cpuBefore = ProcessMeter::CpuSeconds();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < requests; ++i) {
        const Clock::time_point sent = Clock::now();
        channel.Issue(0);
        channel.Await(0);
        result.latenciesUs.Add(
            std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    result.seconds = SecondsSince(start);
    result.cpuSeconds = ProcessMeter::CpuSeconds() - cpuBefore;
    result.failures = channel.Failures();
    return result;
}

LoadResult LoadRunner::Pipelined(RequestChannel& channel, int requests, int threads, int inFlight) {
    LoadResult result;
    result.requests = requests;
    // inFlight must be at least threads, because RunWindow takes a remainder by this value.
    const int window = inFlight / threads;
    // Done before the clocks are read and before threads start, so no slot storage changes while
    // they use it.
    channel.Reserve(window * threads);
    const double cpuBefore = ProcessMeter::CpuSeconds();
    const Clock::time_point start = Clock::now();
    if (threads == 1) {
        RunWindow(channel, 0, window, requests);
    } else {
        std::vector<std::thread> hosts;
        for (int t = 0; t < threads; ++t) {
            // The remainder goes to the first threads: 10 requests over 4 threads give 3, 3, 2 and
            // 2.
            const int share = requests / threads + (t < requests % threads ? 1 : 0);
            hosts.emplace_back(RunWindow, std::ref(channel), t * window, window, share);
        }
        for (std::thread& host : hosts) {
            host.join();
        }
    }
    result.seconds = SecondsSince(start);
    result.cpuSeconds = ProcessMeter::CpuSeconds() - cpuBefore;
    result.failures = channel.Failures();
    return result;
}
