#pragma once

#include "bench/Figure.h"

// Figure 6: several clients in one process, each driven by a host thread of its own, pipelined:
// the plug-in's clients (each with its own worker thread) against as many direct clients (each
// with its own event-loop thread), and against one plug-in client driven by one host thread
// with the same requests in flight. Clients that share process-wide state (a lock, an
// allocator arena) show it here as throughput that does not grow with the clients.
class MultiClientFigure : public Figure {
public:
    using Figure::Figure;

    void Run();
};
