#pragma once

#include "bench/Figure.h"

// Figures 1 and 2: the sequential round trip, pipelined throughput from one and from several
// host threads, and the CPU time per request. The plug-in, the direct client and the two bare
// transports all talk to the one replay service that the plug-in's launcher started, and take
// turns run by run in an order that rotates, so drift in the machine touches them alike.
class LatencyFigures : public Figure {
public:
    using Figure::Figure;

    void Run();
};
