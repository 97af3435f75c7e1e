#pragma once

#include "bench/BenchSettings.h"
#include "bench/FigureTable.h"

#include "Qel/IQelUnknown.h"

// Figures 1 and 2: the sequential round trip, pipelined throughput from one and from several
// host threads, and the CPU time per request. The plug-in, the direct client and the two bare
// transports all talk to the one replay service that the plug-in's launcher started, and take
// turns run by run in an order that rotates, so drift in the machine touches them alike.
class LatencyFigures {
public:
    LatencyFigures(IQelUnknown* host, const BenchSettings& settings, FigureTable& table)
        : m_Host(host), m_Settings(settings), m_Table(table) {}

    void Run();

private:
    IQelUnknown* m_Host;
    const BenchSettings& m_Settings;
    FigureTable& m_Table;
};
