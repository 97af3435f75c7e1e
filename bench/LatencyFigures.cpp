/*
 * Run measures four transports against one replay service and turns the samples into table rows.
 * It starts the plug-in's client, connects the three baselines, wraps all four in channels and
 * warms up the chosen ones. Each run then sends every chosen channel through LoadRunner and adds
 * its figures to Gathered, whose arrays are indexed by Transport. After the last run AddRows
 * summarizes those arrays and sets the plug-in against the baselines.
 */
#include "bench/LatencyFigures.h"

#include "bench/DirectChannel.h"
#include "bench/DirectClient.h"
#include "bench/LoadRunner.h"
#include "bench/PluginChannel.h"
#include "bench/PluginClient.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"
#include "bench/UnixChannel.h"
#include "bench/UnixSocketClient.h"

#include <QLocale>

#include <cstdio>

namespace {

// Sent through each driven transport before the first timed run with the result thrown away, so
// that first-use costs stay out of the samples.
constexpr int kWarmUpRequests = 500;

const QString kMode = QStringLiteral("replay, header only");

// The values index the two name tables, the Gathered arrays, driven and channels, so a new
// transport needs its entry at the same position in each. kTransports has to stay last because it
// is the count.
enum Transport { kPlugin, kDirect, kBareQt, kBareUnix, kTransports };

const char* const kNames[kTransports] = {"plug-in", "direct client", "bare QLocalSocket",
                                         "bare AF_UNIX (blocking)"};
// Passed to m_Settings.Drives, which decides whether a transport takes part in the runs.
const char* const kOptionNames[kTransports] = {"plugin", "direct", "bareqt", "bareunix"};

// What every run of every transport adds to.
struct Gathered {
    // Each run adds one value here, not one per request: 5 runs leave 5 samples for a driven
    // transport, and the summaries are taken over those.
    SampleSet sequentialMedian[kTransports];
    SampleSet sequentialP99[kTransports];
    SampleSet oneThreadRate[kTransports];
    SampleSet oneThreadCpu[kTransports];
    SampleSet manyThreadRate[kTransports];
    SampleSet manyThreadCpu[kTransports];
};

QString Thousands(int value) {
    // The locale is fixed so that 20000 reads as 20,000 whatever the machine's own locale is.
    return QLocale(QLocale::English).toString(value);
}

// Adds a row comparing the plug-in with the direct client, and one context row per bare
// transport that has the figure.
void AddRows(FigureTable& table, const QString& figure, const SampleSet* samples, Target target,
             const QString& counts, const QString& note = {},
             Target bareQtTarget = Target::None()) {
    const Summary plugin = samples[kPlugin].Summarize();
    table.Add({figure, plugin, QLatin1String(kNames[kDirect]), samples[kDirect].Summarize(), target,
               kMode, counts, note});
    for (int transport : {kBareQt, kBareUnix}) {
        // A transport has no samples when the settings left it out or, for the many-thread
        // figures, when its channel does not take several threads. Its row is then dropped instead
        // of being shown empty.
        if (samples[transport].Size() > 0) {
            table.Add({QStringLiteral("  vs ") + QLatin1String(kNames[transport]),
                       plugin,
                       QLatin1String(kNames[transport]),
                       samples[transport].Summarize(),
                       transport == kBareQt ? bareQtTarget : Target::None(),
                       kMode,
                       counts,
                       {}});
        }
    }
}

} // namespace

void LatencyFigures::Run() {
    const QString replies = ReplayService::WriteReplies(QStringLiteral("stats-replies.xml"),
                                                        {ReplyCorpus::StatsReply()});
    PluginClient plugin(m_Host);
    // This has to come before the baselines connect, since it brings up the service they talk to.
    // An empty path means the replies could not be written, and then Start is not tried.
    if (replies.isEmpty() || !plugin.Start(ReplayService::ReplayArguments(replies))) {
        m_Table.AddFailure(QStringLiteral("round trip and throughput"),
                           QStringLiteral("the plug-in's client did not start"));
        return;
    }
    DirectClient direct(DirectClient::Work::Xml);
    DirectClient bareQt(DirectClient::Work::FramesOnly);
    UnixSocketClient bareUnix;
    if (!direct.Connect(ReplayService::ServerName()) ||
        !bareQt.Connect(ReplayService::ServerName()) ||
        !bareUnix.Connect(ReplayService::ServerPath())) {
        m_Table.AddFailure(QStringLiteral("round trip and throughput"),
                           QStringLiteral("a baseline client did not connect"));
        return;
    }
    // PluginChannel keeps this raw pointer and does not own the client, so plugin must be declared
    // before the channel and outlive it.
    PluginChannel pluginChannel(plugin.operator->());
    DirectChannel directChannel(direct, true);
    DirectChannel bareQtChannel(bareQt, false);
    UnixChannel bareUnixChannel(bareUnix, DirectClient::StatsDocument(1));
    // Listed in Transport order, because one index picks both the channel and the arrays its
    // samples go to.
    RequestChannel* channels[kTransports] = {&pluginChannel, &directChannel, &bareQtChannel,
                                             &bareUnixChannel};

    bool driven[kTransports];
    for (int t = 0; t < kTransports; ++t) {
        // The answer is kept because the run loop needs it again: a transport that is not driven
        // gets neither a warm-up nor samples.
        driven[t] = m_Settings.Drives(kOptionNames[t]);
        if (driven[t]) {
            LoadRunner::Sequential(*channels[t], kWarmUpRequests);
        }
    }
    Gathered gathered;
    const BenchSettings& s = m_Settings;
    for (int run = 0; run < s.runs; ++run) {
        std::fprintf(stderr, "[bench] round trip and throughput: run %d of %d\n", run + 1, s.runs);
        // The order turns by one each run, so no client always goes first (into a machine
        // that the previous figure or another program has just warmed or loaded).
        for (int turn = 0; turn < kTransports; ++turn) {
            // With 4 transports, run 0 goes 0, 1, 2, 3, run 1 goes 1, 2, 3, 0, and run 4 starts at
            // 0 again.
            const int t = (turn + run) % kTransports;
            if (!driven[t]) {
                continue;
            }
            RequestChannel& channel = *channels[t];
            const LoadResult sequential = LoadRunner::Sequential(channel, s.sequentialRequests);
            // The run's many round trips are reduced to two numbers here, so a later summary of
            // p99 is a summary of per-run p99 values, not the p99 of all requests together.
            gathered.sequentialMedian[t].Add(sequential.latenciesUs.Median());
            gathered.sequentialP99[t].Add(sequential.latenciesUs.Percentile(0.99));
            const LoadResult one =
                LoadRunner::Pipelined(channel, s.pipelinedRequests, 1, s.inFlight);
            gathered.oneThreadRate[t].Add(one.RequestsPerSecond());
            gathered.oneThreadCpu[t].Add(one.CpuUsPerRequest());
            // The total in flight stays s.inFlight in both pipelined loads; only the number of
            // threads that share it changes.
            if (channel.ManyThreads()) {
                const LoadResult many =
                    LoadRunner::Pipelined(channel, s.pipelinedRequests, s.hostThreads, s.inFlight);
                gathered.manyThreadRate[t].Add(many.RequestsPerSecond());
                gathered.manyThreadCpu[t].Add(many.CpuUsPerRequest());
            }
        }
    }
    // Failures go into the table next to the figures and do not stop the rows below from being
    // added.
    for (int t = 0; t < kTransports; ++t) {
        if (channels[t]->Failures() > 0) {
            m_Table.AddFailure(QLatin1String(kNames[t]),
                               QStringLiteral("%1 requests failed").arg(channels[t]->Failures()));
        }
    }

    const QString sequentialCounts =
        QStringLiteral("%1 req x %2 runs").arg(Thousands(s.sequentialRequests)).arg(s.runs);
    const QString oneCounts = QStringLiteral("%1 req, %2 in flight x %3 runs")
                                  .arg(Thousands(s.pipelinedRequests))
                                  .arg(s.inFlight)
                                  .arg(s.runs);
    // The share per thread uses the same whole-number division as LoadRunner::Pipelined, so 64 in
    // flight over 8 threads is shown as 8x8.
    const QString manyCounts = QStringLiteral("%1 req, %2x%3 in flight x %4 runs")
                                   .arg(Thousands(s.pipelinedRequests))
                                   .arg(s.hostThreads)
                                   .arg(s.inFlight / s.hostThreads)
                                   .arg(s.runs);
    AddRows(m_Table, QStringLiteral("1. Sequential round trip, median (us)"),
            gathered.sequentialMedian, Target::RatioAtMost(1.0), sequentialCounts,
            QStringLiteral("GetIndexStats then Wait on its future; the median of each run's "
                           "round trips, then the median over runs"));
    AddRows(m_Table, QStringLiteral("1. Sequential round trip, p99 (us)"), gathered.sequentialP99,
            Target::None(), sequentialCounts);
    // A higher rate is better, so the throughput rows set a lower bound on the ratio, while the
    // latency and CPU targets set an upper bound. The last argument gives the bare QLocalSocket
    // row a target of its own.
    AddRows(m_Table, QStringLiteral("2. Pipelined throughput, 1 host thread (req/s)"),
            gathered.oneThreadRate, Target::RatioAtLeast(2.0), oneCounts,
            QStringLiteral("one host thread keeps every request in flight"),
            Target::RatioAtLeast(0.5));
    AddRows(m_Table, QStringLiteral("2. Pipelined throughput, 8 host threads (req/s)"),
            gathered.manyThreadRate, Target::RatioAtLeast(1.5), manyCounts,
            QStringLiteral("each host thread keeps its share of the requests in flight; the "
                           "blocking AF_UNIX client serves one thread only"));
    AddRows(m_Table, QStringLiteral("2. CPU per request, 1 host thread (us)"),
            gathered.oneThreadCpu, Target::RatioAtMost(2), oneCounts,
            QStringLiteral("user + system time of every thread of the bench process "
                           "(the service is another process), divided by the requests"));
    AddRows(m_Table, QStringLiteral("2. CPU per request, 8 host threads (us)"),
            gathered.manyThreadCpu, Target::RatioAtMost(0.8), manyCounts);
}
