#pragma once

#include "bench/Figure.h"
#include "bench/SampleSet.h"

#include <QString>

#include <functional>

// Figure 5: many clients with many requests pending each. The service is held stopped while the
// requests are made, so they all wait at once; the heap they hold is measured, with how much of
// their frames the kernel holds, then the service goes on and the time until every one has
// completed is taken. The plug-in's clients and the direct ones are set up side by side, each
// with its own service, and take turns run by run.
class ScaleFigure : public Figure {
public:
    using Figure::Figure;

    void Run();

private:
    struct Outcome {
        SampleSet bytesPerRequest;
        SampleSet kernelBytesPerRequest; // of each frame, in the service's receive queues
        SampleSet beyondFrame;           // bytesPerRequest less the frame bytes still in heap
        SampleSet completeMs;
        bool ok = true;
    };
    // One way of making the requests: `issue` makes them all, `await` waits for them all.
    struct Load {
        qint64 servicePid = 0;
        QString serverPath;
        std::function<void()> issue;
        std::function<bool()> await;
        std::function<void()> forget;
    };

    void MeasureRun(Load& load, Outcome& outcome);
    void AddRows(const Outcome& plugin, const Outcome& direct);
};
