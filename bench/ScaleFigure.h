#pragma once

#include "bench/BenchSettings.h"
#include "bench/FigureTable.h"
#include "bench/SampleSet.h"

#include "Qel/IQelUnknown.h"

#include <functional>

// Figure 5: many clients with many requests pending each. The service is held stopped while the
// requests are made, so they all wait at once; the heap they hold is measured, then the service
// goes on and the time until every one has completed is taken.
class ScaleFigure {
public:
    ScaleFigure(IQelUnknown* host, const BenchSettings& settings, FigureTable& table)
        : m_Host(host), m_Settings(settings), m_Table(table) {}

    void Run();

private:
    struct Outcome {
        SampleSet bytesPerRequest;
        SampleSet completeMs;
        bool ok = true;
    };
    // One way of making the requests: `issue` makes them all, `await` waits for them all.
    struct Load {
        std::function<void()> issue;
        std::function<bool()> await;
        std::function<void()> forget;
    };

    void MeasurePlugin(Outcome& outcome);
    void MeasureDirect(Outcome& outcome);
    void MeasureRuns(qint64 servicePid, Load& load, Outcome& outcome);

    IQelUnknown* m_Host;
    const BenchSettings& m_Settings;
    FigureTable& m_Table;
};
