/*
 * Compares three loads with the same total of requests in flight: many plug-in clients, as many
 * direct clients, and one plug-in client on one thread. Run starts the clients in pairs, wraps
 * each in a channel, and joins the channels of each kind in a SpreadChannel so that LoadRunner can
 * drive them as one. The loads take turns within each run and never overlap, which lets the
 * single-client load borrow the first plug-in client. Rates and CPU times gather per load and
 * become three table rows.
 */
#include "bench/MultiClientFigure.h"

#include "bench/DirectChannel.h"
#include "bench/DirectClient.h"
#include "bench/LoadRunner.h"
#include "bench/PluginChannel.h"
#include "bench/PluginClient.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"
#include "bench/SpreadChannel.h"

#include <QLocale>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWarmUpRequests = 500;
const QString kMode = QStringLiteral("replay, header only");

// The values index the Gathered arrays and set the turn order; kLoads must stay last because it is
// the count.
enum Load { kPluginMany, kDirectMany, kPluginOne, kLoads };

// Each run adds one sample per load, so the summaries are taken over runs.
struct Gathered {
    SampleSet rate[kLoads];
    SampleSet cpu[kLoads];
};

} // namespace

void MultiClientFigure::Run() {
    const BenchSettings& s = m_Settings;
    const int clients = s.hostThreads;
    // This must equal the window LoadRunner::Pipelined works out from the same two numbers. With
    // 64 in flight and 8 clients it is 8, and thread 1 uses slots 8 to 15.
    const int window = s.inFlight / clients;
    const QString replies = ReplayService::WriteReplies(QStringLiteral("multi-replies.xml"),
                                                        {ReplyCorpus::StatsReply()});
    // Every client, the plug-in's and the direct ones, talks to the service that the first
    // plug-in client's launcher started; the others find it running.
    std::vector<std::unique_ptr<PluginClient>> plugins;
    // The clients are declared before the channels that use them, so the channels are destroyed
    // first. Holding them by unique_ptr keeps each object at a fixed address while the vectors
    // grow.
    std::vector<std::unique_ptr<DirectClient>> directs;
    // Owns the channels of both kinds; the two lists below hold plain pointers into it, sorted by
    // kind for the SpreadChannels.
    std::vector<std::unique_ptr<RequestChannel>> owned;
    std::vector<RequestChannel*> pluginChannels;
    std::vector<RequestChannel*> directChannels;
    for (int c = 0; c < clients; ++c) {
        std::fprintf(stderr, "[bench] %d clients in one process: client %d\n", clients, c + 1);
        plugins.push_back(std::make_unique<PluginClient>(m_Host));
        directs.push_back(std::make_unique<DirectClient>(DirectClient::Work::Xml));
        // The order matters on the first pass: the plug-in's Start brings up the service that the
        // direct client then connects to. One failed client ends the whole figure, since fewer
        // clients would not match the counts in the rows.
        if (replies.isEmpty() || !plugins.back()->Start(ReplayService::ReplayArguments(replies)) ||
            !directs.back()->Connect(ReplayService::ServerName())) {
            m_Table.AddFailure(QStringLiteral("clients in one process"),
                               QStringLiteral("a client did not start"));
            return;
        }
        owned.push_back(std::make_unique<PluginChannel>(plugins.back()->operator->()));
        pluginChannels.push_back(owned.back().get());
        owned.push_back(std::make_unique<DirectChannel>(*directs.back(), true));
        directChannels.push_back(owned.back().get());
    }
    SpreadChannel pluginMany(pluginChannels, window);
    SpreadChannel directMany(directChannels, window);
    // A second channel over the first plug-in client, with slots of its own. It has to be separate
    // because this load keeps all s.inFlight requests on one client, not one window of them.
    PluginChannel pluginOne(plugins.front()->operator->());
    // Warming up through the single channels reaches every client in turn. pluginOne needs no pass
    // of its own because its client is among them.
    for (const std::unique_ptr<RequestChannel>& channel : owned) {
        LoadRunner::Sequential(*channel, kWarmUpRequests);
    }

    Gathered gathered;
    for (int run = 0; run < s.runs; ++run) {
        std::fprintf(stderr, "[bench] %d clients in one process: run %d of %d\n", clients, run + 1,
                     s.runs);
        for (int turn = 0; turn < kLoads; ++turn) {
            // The order turns by one each run, so no load always goes first.
            const int load = (turn + run) % kLoads;
            // All loads send s.pipelinedRequests in total. The two spread loads use one thread per
            // client, while the single client gets one thread, so its window is the whole
            // s.inFlight.
            const LoadResult result =
                load == kPluginOne
                    ? LoadRunner::Pipelined(pluginOne, s.pipelinedRequests, 1, s.inFlight)
                    : LoadRunner::Pipelined(load == kPluginMany
                                                ? static_cast<RequestChannel&>(pluginMany)
                                                : directMany,
                                            s.pipelinedRequests, clients, s.inFlight);
            gathered.rate[load].Add(result.RequestsPerSecond());
            gathered.cpu[load].Add(result.CpuUsPerRequest());
        }
    }
    // The plug-in's failures are summed over both of its loads. The rows are still added after a
    // failure is noted.
    if (pluginMany.SpreadFailures() + pluginOne.Failures() > 0 || directMany.SpreadFailures() > 0) {
        m_Table.AddFailure(QStringLiteral("clients in one process"),
                           QStringLiteral("%1 plug-in and %2 direct requests failed")
                               .arg(pluginMany.SpreadFailures() + pluginOne.Failures())
                               .arg(directMany.SpreadFailures()));
    }

    const QString counts = QStringLiteral("%1 req, %2x%3 in flight x %4 runs")
                               .arg(QLocale(QLocale::English).toString(s.pipelinedRequests))
                               .arg(clients)
                               .arg(window)
                               .arg(s.runs);
    m_Table.Add({QStringLiteral("6. %1 clients in one process, pipelined (req/s)").arg(clients),
                 gathered.rate[kPluginMany].Summarize(),
                 QStringLiteral("%1 direct clients").arg(clients),
                 gathered.rate[kDirectMany].Summarize(), Target::RatioAtLeast(1.5), kMode, counts,
                 QStringLiteral("each client driven by a host thread of its own, all on one "
                                "service")});
    m_Table.Add({QStringLiteral("6. %1 clients in one process, CPU per request (us)").arg(clients),
                 gathered.cpu[kPluginMany].Summarize(),
                 QStringLiteral("%1 direct clients").arg(clients),
                 gathered.cpu[kDirectMany].Summarize(),
                 Target::None(),
                 kMode,
                 counts,
                 {}});
    // The baseline here is the plug-in itself, so the ratio shows how throughput grows with the
    // clients. With 8 clients a target of 5 asks for at least five times the rate of one.
    m_Table.Add({QStringLiteral("6. %1 plug-in clients against one (req/s)").arg(clients),
                 gathered.rate[kPluginMany].Summarize(),
                 QStringLiteral("1 plug-in client, 1 host thread"),
                 gathered.rate[kPluginOne].Summarize(), Target::RatioAtLeast(5), kMode,
                 QStringLiteral("%1 req, %2 in flight x %3 runs")
                     .arg(QLocale(QLocale::English).toString(s.pipelinedRequests))
                     .arg(s.inFlight)
                     .arg(s.runs),
                 QStringLiteral("the same requests in flight in all: %1 clients scale with the "
                                "cores when nothing process-wide is shared per message")
                     .arg(clients)});
}
