#pragma once

#include "bench/BenchSettings.h"
#include "bench/FigureTable.h"
#include "bench/SampleSet.h"

#include "Qel/IQelUnknown.h"

// Figure 3: from Initialize to the initialisation future's completion, for fresh clients one
// after another; against the direct client starting the same service and connecting to it.
class StartupFigure {
public:
    StartupFigure(IQelUnknown* host, const BenchSettings& settings, FigureTable& table)
        : m_Host(host), m_Settings(settings), m_Table(table) {}

    void Run();

private:
    // Starts one plug-in client and adds its start-up time; its service ends with it.
    void AddPluginStart(const QString& replies, SampleSet& samples);

    IQelUnknown* m_Host;
    const BenchSettings& m_Settings;
    FigureTable& m_Table;
};
