/*
 * Measures how long a search takes from the first reply byte to completion, and how much memory it
 * needs, for each configured reply size, in one frame and in several. Measure generates the reply
 * documents, starts the plug-in client with them, connects a bare socket client to the same
 * service and repeats MeasureRun, which fills the sample sets of the Shape; MemoryProbe adds the
 * memory samples afterwards. Run turns each finished Shape into table rows and compares the cost
 * per MB of two sizes. A shape with a failed step leaves a failure entry and no rows.
 */
#include "bench/LargeReplyFigure.h"

#include "bench/MemoryProbe.h"
#include "bench/PluginClient.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"
#include "bench/UnixSocketClient.h"

#include "Interfaces/ISearchClientFindMobFuture.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMb = 1e6;
constexpr uint16_t kSearchBins = 0x1;
// Replies from this size on are held to the tighter end-to-end time target.
constexpr qint64 kLargeReplyTargetBytes = 20000000;
const QString kMode = QStringLiteral("replay, header only");

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What reading the reply costs at the least: every token of every document, nothing kept.
double BareReaderPassMs(const QList<QByteArray>& replies) {
    // Reading through a QBuffer lets the reader decode its input in pieces; built on the array, it
    // would convert the whole document first. Each document gets a new reader, because each is an
    // XML document of its own.
    const Clock::time_point start = Clock::now();
    qint64 tokens = 0;
    for (const QByteArray& reply : replies) {
        QBuffer buffer;
        buffer.setData(reply);
        buffer.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&buffer);
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    const double ms = MsBetween(start, Clock::now());
    return tokens > 0 ? ms : 0;
}

// A future without the typed interface, or a failing call, gives 0, which then does not match the
// row count the caller expects of a non-empty reply.
uint32_t ResultCount(Trel::ISearchFuture* future) {
    QelRef<Trel::ISearchClientFindMobFuture> typed =
        QelRef<Trel::ISearchFuture>(future).query<Trel::ISearchClientFindMobFuture>(
            Trel::IID_ISearchClientFindMobFuture);
    uint32_t count = 0;
    if (!typed || typed->GetResultCount(&count) != kQelOk) {
        return 0;
    }
    return count;
}

QString SizeText(qint64 bytes) {
    // 12,345,678 bytes reads "12 MB" and 1,500,000 bytes reads "1.5 MB".
    return bytes >= 10 * kMb ? QStringLiteral("%1 MB").arg(qRound(bytes / kMb))
                             : QStringLiteral("%1 MB").arg(bytes / kMb, 0, 'f', 1);
}

QString ShapeText(qint64 bytes, int frames) {
    return QStringLiteral("%1 in %2")
        .arg(SizeText(bytes),
             frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames));
}

// Small replies take little time and much of it is noise, so they get more timed runs; every
// size gets at least kLeastRuns, so its median is not one lucky run.
constexpr int kLeastRuns = 5;

int TimedRuns(qint64 bytes, int runs) {
    // With runs at 3, a reply of up to 2 MB gets 9 runs and a larger one 5.
    return bytes <= 2 * kMb ? runs * 3 : qMax(runs + 2, kLeastRuns);
}

// Lets a fixed number stand as a baseline: median, min and max are equal, and it is marked valid
// because FigureRow::Ratio gives 0 otherwise.
Summary Constant(double value) {
    return {value, value, value, true};
}

} // namespace

void LargeReplyFigure::Run() {
    const QList<int> frameCounts{1, m_Settings.replyFrames};
    for (int frames : frameCounts) {
        std::vector<Shape> sizes;
        for (qint64 bytes : m_Settings.replyBytes) {
            Shape shape;
            shape.bytes = bytes;
            shape.frames = frames;
            if (!Measure(shape)) {
                m_Table.AddFailure(ShapeText(bytes, frames), QStringLiteral("the search failed"));
                continue;
            }
            AddShapeRows(shape);
            sizes.push_back(shape);
        }
        // Failed sizes are missing from the list, so the pair is the first and last that worked,
        // in the order of the settings.
        if (sizes.size() >= 2) {
            AddGrowthRow(sizes.front(), sizes.back());
        }
    }
}

bool LargeReplyFigure::Measure(Shape& shape) {
    // Kept because shape.bytes is overwritten below with the size of the generated documents,
    // while the memory probe is spawned with the requested size.
    const qint64 requested = shape.bytes;
    shape.runs = TimedRuns(requested, m_Settings.largeRuns);
    shape.rows = ReplyCorpus::RowsForBytes(requested);
    const QList<QByteArray> documents = ReplyCorpus::SearchReply(shape.rows, shape.frames);
    shape.bytes = ReplyCorpus::TotalBytes(documents);
    const QString replies =
        ReplayService::WriteReplies(QStringLiteral("search-replies.xml"), documents);
    PluginClient plugin(m_Host);
    UnixSocketClient bare;
    // The order matters: the reply file has to be written before Start is given its path, and the
    // bare client connects only once Start has succeeded.
    if (replies.isEmpty() || !plugin.Start(ReplayService::ReplayArguments(replies)) ||
        !bare.Connect(ReplayService::ServerPath())) {
        return false;
    }
    const QList<QByteArray> withId = ReplyCorpus::WithId(documents, 1);
    // A warm-up run first, for every size: the first search of a size is the one that grows the
    // allocator's heap and faults its pages in, for the plug-in and the reader pass alike.
    for (int run = -1; run < shape.runs; ++run) {
        std::fprintf(stderr, "[bench] large reply %s: %s %d of %d\n",
                     ShapeText(shape.bytes, shape.frames).toUtf8().constData(),
                     run < 0 ? "warm-up" : "run", qMax(run + 1, 1), shape.runs);
        // The warm-up run fills a copy that is thrown away, so its samples never reach the
        // medians. The reader pass goes first in the warm-up (-1 % 2 is -1) and in odd runs, the
        // search in even ones.
        Shape scratch = shape;
        if (!MeasureRun(run < 0 ? scratch : shape, withId, plugin, bare, run % 2 != 0)) {
            return false;
        }
    }
    for (int run = 0; run < m_Settings.largeRuns; ++run) {
        std::fprintf(stderr, "[bench] large reply %s: memory probe %d of %d\n",
                     ShapeText(shape.bytes, shape.frames).toUtf8().constData(), run + 1,
                     m_Settings.largeRuns);
        double peakMb = 0;
        double keptMb = 0;
        if (!MemoryProbe::Spawn(requested, shape.frames, &peakMb, &keptMb)) {
            return false;
        }
        shape.peakMb.Add(peakMb);
        shape.keptMb.Add(keptMb);
    }
    return true;
}

bool LargeReplyFigure::MeasureRun(Shape& shape, const QList<QByteArray>& replies,
                                  PluginClient& plugin, UnixSocketClient& bare,
                                  bool readerPassFirst) {
    // The transport alone, for the time to the first byte that the plug-in cannot show.
    const Clock::time_point asked = Clock::now();
    Clock::time_point first = asked;
    if (!bare.Send(QByteArrayLiteral("<search/>"))) {
        return false;
    }
    // Every frame has to be read, or the rest would be taken for the answer in the next run. Only
    // the first frame sets the first-byte time.
    for (int frame = 0; frame < replies.size(); ++frame) {
        if (!bare.ReadFrame(nullptr, frame == 0 ? &first : nullptr)) {
            return false;
        }
    }
    shape.firstByteMs.Add(MsBetween(asked, first));
    shape.transferMs.Add(MsBetween(first, Clock::now()));

    // The plug-in and the reader pass it is compared with take turns at going first.
    if (readerPassFirst) {
        shape.bareMs.Add(BareReaderPassMs(replies));
    }
    // Has to come after the firstByteMs sample above, since MeasureSearch subtracts the median of
    // that set.
    if (!MeasureSearch(shape, plugin)) {
        return false;
    }
    if (!readerPassFirst) {
        shape.bareMs.Add(BareReaderPassMs(replies));
    }
    return true;
}

bool LargeReplyFigure::MeasureSearch(Shape& shape, PluginClient& plugin) {
    const Clock::time_point start = Clock::now();
    QelRef<Trel::ISearchFuture> future;
    if (plugin->FindMob("Interview", kSearchBins, future.put()) != kQelOk ||
        future->Wait() != kQelOk) {
        return false;
    }
    // Taken before the checks below, so counting the results is not part of the time.
    const double totalMs = MsBetween(start, Clock::now());
    // The count has to match the generated rows, so a search that delivered only part of them
    // gives no sample.
    if (future->GetResultCode() != kQelOk ||
        ResultCount(future.get()) != static_cast<uint32_t>(shape.rows)) {
        return false;
    }
    // The median covers the runs so far, this one included. With 130 ms in total and a 30 ms first
    // byte, pluginMs is 100; for a 50 MB reply that makes 2 ms per MB.
    const double pluginMs = totalMs - shape.firstByteMs.Median();
    shape.pluginMs.Add(pluginMs);
    shape.pluginMsPerMb.Add(pluginMs / (static_cast<double>(shape.bytes) / kMb));
    return true;
}

void LargeReplyFigure::AddShapeRows(const Shape& shape) {
    const QString name = ShapeText(shape.bytes, shape.frames);
    const QString counts = QStringLiteral("%1 rows x %2 runs after a warm-up (memory %3)")
                               .arg(shape.rows)
                               .arg(shape.runs)
                               .arg(m_Settings.largeRuns);
    const QString timing =
        QStringLiteral("request to completion less the first-byte time of the bare AF_UNIX "
                       "client on the same service (median %1 ms; its transfer to the last "
                       "byte took %2 ms); the bare pass reads every token through a QBuffer")
            .arg(shape.firstByteMs.Median(), 0, 'f', 2)
            .arg(shape.transferMs.Median(), 0, 'f', 2);
    // From 20 MB on, in one frame or many, a reply is read end to end in at most 0.8x the time
    // of a bare reader pass over its bytes; a small reply keeps the looser bound, its time
    // being mostly the request's own.
    const bool large = shape.bytes >= kLargeReplyTargetBytes;
    // The generated size decides, not the requested one. A bare pass of 100 ms allows 80 ms to a
    // large reply and 125 ms to a small one, 1.25 being 1 / 0.8.
    const double timeLimit = large ? 0.8 : 1.25;
    m_Table.Add({QStringLiteral("4. Reply %1: first byte to completion (ms)").arg(name),
                 shape.pluginMs.Summarize(), QStringLiteral("bare QXmlStreamReader pass"),
                 shape.bareMs.Summarize(), Target::RatioAtMost(timeLimit), kMode, counts,
                 timing + (large ? QStringLiteral("; at most 0.8x its time")
                                 : QStringLiteral("; at least 0.8x its speed is at most 1.25x "
                                                  "its time"))});
    // Without a memory sample, as with largeRuns at 0, the shape gets its time row alone.
    if (shape.peakMb.Size() == 0) {
        return;
    }
    m_Table.Add({QStringLiteral("4. Reply %1: peak memory (MB)").arg(name),
                 shape.peakMb.Summarize(), QStringLiteral("reply size"),
                 Constant(static_cast<double>(shape.bytes) / kMb),
                 // One frame: at most 1.2x the reply; any shape: at most 1.5x.
                 Target::RatioAtMost(shape.frames == 1 ? 1.2 : 1.5), kMode, counts,
                 QStringLiteral("resident high-water mark over the request less the resident size "
                                "before it, each run in a fresh process of its own; of it the "
                                "future's %2 results keep %1 MB of heap after completion")
                     .arg(shape.keptMb.Median(), 0, 'f', 1)
                     .arg(shape.rows)});
}

// Dividing by the size first makes unlike sizes comparable: 2 ms/MB at the small size and 2.6 at
// the large one give 1.3, which is met. A cost growing with the square of the size would give
// about 10 between 2 MB and 20 MB.
void LargeReplyFigure::AddGrowthRow(const Shape& small, const Shape& large) {
    m_Table.Add({QStringLiteral("4. Cost per MB, %1 vs %2, %3 (ms/MB)")
                     .arg(SizeText(large.bytes), SizeText(small.bytes),
                          large.frames == 1 ? QStringLiteral("1 frame")
                                            : QStringLiteral("%1 frames").arg(large.frames)),
                 large.pluginMsPerMb.Summarize(), QStringLiteral("plug-in at the small size"),
                 small.pluginMsPerMb.Summarize(), Target::RatioAtMost(1.5), kMode,
                 QStringLiteral("%1 and %2 runs").arg(large.runs).arg(small.runs),
                 QStringLiteral("a cost linear in the size keeps the ratio near 1")});
}
