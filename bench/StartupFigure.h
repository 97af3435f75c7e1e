#pragma once

#include "bench/Figure.h"
#include "bench/SampleSet.h"

// Figure 3: from Initialize to the initialisation future's completion, for fresh clients one
// after another; against the direct client starting the same service and connecting to it.
class StartupFigure : public Figure {
public:
    using Figure::Figure;

    void Run();

private:
    // Starts one plug-in client and adds its start-up time; its service ends with it.
    void AddPluginStart(const QString& replies, SampleSet& samples);
};
