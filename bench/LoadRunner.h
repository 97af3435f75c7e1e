#pragma once

#include "bench/RequestChannel.h"
#include "bench/SampleSet.h"

// What one run of requests took.
struct LoadResult {
    int requests = 0;
    double seconds = 0;
    double cpuSeconds = 0; // every thread of the process
    SampleSet latenciesUs; // sequential runs only
    uint64_t failures = 0;

    double RequestsPerSecond() const { return seconds > 0 ? requests / seconds : 0; }
    double CpuUsPerRequest() const { return requests > 0 ? cpuSeconds * 1e6 / requests : 0; }
};

// Drives a channel: one request at a time, or a window of requests in flight from one or more
// host threads.
class LoadRunner {
public:
    // Each request is made after the previous one completed; every round trip is timed.
    static LoadResult Sequential(RequestChannel& channel, int requests);
    // `threads` host threads share `requests` and keep `inFlight` requests in flight between
    // them (inFlight / threads each), waiting for the oldest before making the next.
    static LoadResult Pipelined(RequestChannel& channel, int requests, int threads, int inFlight);
};
