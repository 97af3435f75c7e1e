#pragma once

namespace TrelImpl {

// The delays of connection supervision, and the bound on what a client holds for its service.
// The defaults are the product's; tests shorten them through SetSearchClientTimings so that
// reconnection and relaunch run in milliseconds and a small bound is reached with a few
// requests. A client reads them when it starts its worker. This is an implementation-side hook,
// not part of any host interface.
struct SearchClientTimings {
    int connectRetryMs = 1000;            // server not found while launched
    int relaunchAfterLateDropMs = 10000;  // drop at least earlyDropWindowMs after the launch
    int relaunchAfterEarlyDropMs = 60000; // drop sooner than that
    int earlyDropWindowMs = 30000;
    int checkSocketMs = 120000; // socket check chain
    int stopWaitMs = 10000;     // how long releasing a running client waits
    int frameStallMs = 30000;   // no byte of a started reply frame while requests wait
    // Bytes of request documents one client may hold queued or written but not yet taken by
    // the service (each queued request also counts a fixed allowance for its bookkeeping);
    // beyond it a request is refused at once.
    long long maxWaitingBytes = 64LL * 1024 * 1024;
};

SearchClientTimings GetSearchClientTimings();
void SetSearchClientTimings(const SearchClientTimings& timings);

} // namespace TrelImpl
