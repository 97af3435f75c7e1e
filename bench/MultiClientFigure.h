#pragma once

#include "bench/BenchSettings.h"
#include "bench/FigureTable.h"

#include "Qel/IQelUnknown.h"

// Figure 6: several clients in one process, each driven by a host thread of its own, pipelined:
// the plug-in's clients (each with its own worker thread) against as many direct clients (each
// with its own event-loop thread), and against one plug-in client driven by one host thread
// with the same requests in flight. Clients that share process-wide state (a lock, an
// allocator arena) show it here as throughput that does not grow with the clients.
class MultiClientFigure {
public:
    MultiClientFigure(IQelUnknown* host, const BenchSettings& settings, FigureTable& table)
        : m_Host(host), m_Settings(settings), m_Table(table) {}

    void Run();

private:
    IQelUnknown* m_Host;
    const BenchSettings& m_Settings;
    FigureTable& m_Table;
};
