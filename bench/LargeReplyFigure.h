#pragma once

#include "bench/Figure.h"
#include "bench/SampleSet.h"

#include <QByteArray>
#include <QList>

// Figure 4: a search whose reply is large, in one frame and in many partial frames. The
// plug-in's time from the reply's first byte to the future's completion and its peak memory,
// against one bare QXmlStreamReader pass over the same bytes; and how both grow with the size.
class LargeReplyFigure : public Figure {
public:
    using Figure::Figure;

    void Run();

private:
    // What the runs of one reply size and shape gave.
    struct Shape {
        qint64 bytes = 0;
        int rows = 0;
        int frames = 0;
        int runs = 0;
        SampleSet pluginMs;      // first byte to completion
        SampleSet bareMs;        // the reader pass
        SampleSet peakMb;        // resident growth at its highest, in a probe process
        SampleSet keptMb;        // heap the results keep after completion, in a probe process
        SampleSet firstByteMs;   // request to first reply byte, bare AF_UNIX client
        SampleSet transferMs;    // first to last reply byte, bare AF_UNIX client
        SampleSet pluginMsPerMb; // pluginMs per MB of reply
    };

    bool Measure(Shape& shape);
    bool MeasureRun(Shape& shape, const QList<QByteArray>& replies, class PluginClient& plugin,
                    class UnixSocketClient& bare, bool readerPassFirst);
    bool MeasureSearch(Shape& shape, class PluginClient& plugin);
    void AddShapeRows(const Shape& shape);
    void AddGrowthRow(const Shape& small, const Shape& large);
};
