/*
 * Measures heap per pending request and completion time for two sets of clients living in one
 * process. Run sets both up and wraps each in a Load, so that MeasureRun can treat them alike; the
 * samples collect in one Outcome per set, and AddRows turns those into table rows. Since the heap
 * readings cover the whole process, only one load may have requests outstanding at a time. A
 * failure in either set ends the runs.
 */
#include "bench/ScaleFigure.h"

#include "bench/DirectClient.h"
#include "bench/KernelSocketQueue.h"
#include "bench/PluginClient.h"
#include "bench/ProcessMeter.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kMode = QStringLiteral("replay, paused (SIGSTOP)");

// The size of one pending request's document, as the plug-in writes it.
int DocumentBytes() {
    // The id is part of the document, so its length depends on the number of digits; this
    // five-digit id stands for all requests.
    return DirectClient::StatsDocument(12345).size();
}

constexpr int kHeaderBytes = 8;

} // namespace

void ScaleFigure::Run() {
    const QString replies = ReplayService::WriteReplies(QStringLiteral("scale-replies.xml"),
                                                        {ReplyCorpus::StatsReply()});
    Outcome plugin;
    Outcome direct;

    // The plug-in's clients start their service through its own launcher, in TMPDIR.
    std::vector<std::unique_ptr<PluginClient>> pluginClients;
    // Each client's service keeps a record of its own, and ServingPid later looks through them for
    // the one that accepted connections. That is the process that has to be paused.
    QStringList records;
    for (int c = 0; c < m_Settings.scaleClients && plugin.ok; ++c) {
        std::fprintf(stderr, "[bench] scale: plug-in client %d of %d\n", c + 1,
                     m_Settings.scaleClients);
        records << ReplayService::ScratchFile(QStringLiteral("scale-record-%1.jsonl").arg(c));
        pluginClients.push_back(std::make_unique<PluginClient>(m_Host));
        plugin.ok =
            pluginClients.back()->Start(ReplayService::ReplayArguments(replies, records.back()));
    }
    // The direct clients' service listens in a folder of its own, so both sets live at once.
    const QString directFolder = ReplayService::ScratchFile(QStringLiteral("scale-direct"));
    // Declared before the direct clients so that it is destroyed after them: the clients go first,
    // then their service is stopped.
    ReplayService directService;
    std::vector<std::unique_ptr<DirectClient>> directClients;
    direct.ok = QDir().mkpath(directFolder) && directService.Start(replies, directFolder);
    for (int c = 0; c < m_Settings.scaleClients && direct.ok; ++c) {
        directClients.push_back(std::make_unique<DirectClient>(DirectClient::Work::Xml));
        direct.ok = directClients.back()->Connect(ReplayService::ServerPath(directFolder));
    }

    std::vector<QelRef<Trel::ISearchFuture>> futures;
    // The room is taken before any baseline reading, and clear() keeps it, so the vector's own
    // storage stays out of the measured difference in every run.
    futures.reserve(static_cast<size_t>(m_Settings.scaleClients * m_Settings.scalePending));
    Load pluginLoad;
    // Read only after the clients have started, since the record must already show a connection.
    // If none does, the pid is 0, Pause refuses it and the run fails.
    pluginLoad.servicePid = ReplayService::ServingPid(records);
    pluginLoad.serverPath = ReplayService::ServerPath();
    pluginLoad.issue = [&]() {
        // Requests go round the clients in turn: with 2 clients and 3 pending, the order is 0, 1,
        // 0, 1, 0, 1. All clients' queues thus fill evenly.
        for (int k = 0; k < m_Settings.scalePending; ++k) {
            for (const std::unique_ptr<PluginClient>& client : pluginClients) {
                futures.emplace_back();
                (*client)->GetIndexStats(false, futures.back().put());
            }
        }
    };
    pluginLoad.await = [&]() {
        bool ok = true;
        for (const QelRef<Trel::ISearchFuture>& future : futures) {
            // `ok` stands last so that an earlier failure doesn't skip the wait on later futures.
            // All must have finished before the next heap baseline is taken. An empty future
            // counts as a failure.
            ok = future && future->Wait() == kQelOk && future->GetResultCode() == kQelOk && ok;
        }
        return ok;
    };
    pluginLoad.forget = [&]() { futures.clear(); };

    std::vector<std::shared_ptr<DirectRequest>> requests;
    // Reserved ahead for the same reason as the futures.
    requests.reserve(static_cast<size_t>(m_Settings.scaleClients * m_Settings.scalePending));
    Load directLoad;
    directLoad.servicePid = directService.Pid();
    directLoad.serverPath = ReplayService::ServerPath(directFolder);
    directLoad.issue = [&]() {
        for (int k = 0; k < m_Settings.scalePending; ++k) {
            for (const std::unique_ptr<DirectClient>& client : directClients) {
                requests.push_back(client->GetStats());
            }
        }
    };
    directLoad.await = [&]() {
        bool ok = true;
        for (const std::shared_ptr<DirectRequest>& request : requests) {
            // Waiting is a statement of its own, so it happens for every request even once `ok` is
            // false.
            request->Wait();
            ok = request->Reply().CompletedWithBins() && ok;
        }
        return ok;
    };
    directLoad.forget = [&]() { requests.clear(); };

    for (int run = 0; run < m_Settings.scaleRuns && plugin.ok && direct.ok; ++run) {
        std::fprintf(stderr, "[bench] scale: run %d of %d\n", run + 1, m_Settings.scaleRuns);
        // The two take turns at going first.
        if (run % 2 == 0) {
            MeasureRun(pluginLoad, plugin);
            MeasureRun(directLoad, direct);
        } else {
            MeasureRun(directLoad, direct);
            MeasureRun(pluginLoad, plugin);
        }
    }
    if (!plugin.ok || !direct.ok) {
        // The rows are still added after a failure, from whatever samples the finished runs left;
        // a set without samples gives a summary that is not valid.
        m_Table.AddFailure(QStringLiteral("scale"), QStringLiteral("a client or request failed"));
    }
    AddRows(plugin, direct);
}

void ScaleFigure::AddRows(const Outcome& plugin, const Outcome& direct) {
    const int pending = m_Settings.scaleClients * m_Settings.scalePending;
    const int frameBytes = kHeaderBytes + DocumentBytes();
    const QString counts = QStringLiteral("%1 clients x %2 pending x %3 runs")
                               .arg(m_Settings.scaleClients)
                               .arg(m_Settings.scalePending)
                               .arg(m_Settings.scaleRuns);
    const auto kernelShare = [frameBytes](const Outcome& outcome) {
        // If the median is 150 bytes of a 200-byte frame, the text reads "150 of its 200 bytes (75
        // %)".
        const double bytes = outcome.kernelBytesPerRequest.Median();
        return QStringLiteral("%1 of its %2 bytes (%3 %)")
            .arg(bytes, 0, 'f', 0)
            .arg(frameBytes)
            .arg(100 * bytes / frameBytes, 0, 'f', 0);
    };
    m_Table.Add({QStringLiteral("5. Heap per pending request (bytes)"),
                 plugin.bytesPerRequest.Summarize(), QStringLiteral("direct client"),
                 direct.bytesPerRequest.Summarize(), Target::None(), kMode, counts,
                 QStringLiteral("allocator bytes in use (mallinfo2) once every client has written "
                                "its requests, less those before, over the %1 requests. Of each "
                                "request's frame the kernel holds, in the stopped service's "
                                "receive queues (sock_diag, median): plug-in %2, direct client "
                                "%3; what it does not hold is still in the client's heap and "
                                "counted here")
                     .arg(pending)
                     .arg(kernelShare(plugin), kernelShare(direct))});
    m_Table.Add({QStringLiteral("5. Heap per pending request beyond its frame (bytes)"),
                 plugin.beyondFrame.Summarize(), QStringLiteral("direct client"),
                 direct.beyondFrame.Summarize(), Target::ValueAtMost(160), kMode, counts,
                 QStringLiteral("the heap per pending request less the bytes of its frame that "
                                "the kernel does not hold (about %1 bytes a frame)")
                     .arg(frameBytes)});
    m_Table.Add({QStringLiteral("5. Time to complete them all (ms)"), plugin.completeMs.Summarize(),
                 QStringLiteral("direct client"), direct.completeMs.Summarize(), Target::None(),
                 kMode, counts,
                 QStringLiteral("from resuming the service, which was paused while the requests "
                                "were made, until every future has completed")});
}

// The order of steps is the measurement: pause, baseline, issue, second reading, queue reading,
// resume, await, forget. A failed pause returns before any request is made and adds no samples,
// because a running service would answer while the heap is being read.
void ScaleFigure::MeasureRun(Load& load, Outcome& outcome) {
    const double requests = static_cast<double>(m_Settings.scaleClients) * m_Settings.scalePending;
    if (!ReplayService::Pause(load.servicePid)) {
        outcome.ok = false;
        return;
    }
    ProcessMeter::TrimHeap();
    const uint64_t before = ProcessMeter::SettledHeapInUse();
    load.issue();
    // Waiting for a steady heap lets the clients' other threads finish writing, so that buffers
    // they free on the way are not counted.
    const uint64_t pending = ProcessMeter::SettledHeapInUse();
    // This has to come before Resume, after which the service starts to empty its queues.
    const int64_t inKernel = KernelSocketQueue::QueuedForServer(load.serverPath);
    // The clock is read before the signal, so work the service does straight after waking is
    // included.
    const Clock::time_point resumed = Clock::now();
    ReplayService::Resume(load.servicePid);
    // await() is on the left so that it runs even when the outcome has already failed. It also
    // relies on the Resume above, as a stopped service answers nothing.
    outcome.ok = load.await() && outcome.ok;
    outcome.completeMs.Add(
        std::chrono::duration<double, std::milli>(Clock::now() - resumed).count());
    // Both readings become doubles before the subtraction; as unsigned values, a heap that shrank
    // would wrap to a huge number.
    outcome.bytesPerRequest.Add((static_cast<double>(pending) - static_cast<double>(before)) /
                                requests);
    // A negative value means there is no queue reading. The run then still counts for heap and
    // time, but adds nothing to these two sets.
    if (inKernel >= 0) {
        const double kernelBytes = static_cast<double>(inKernel) / requests;
        outcome.kernelBytesPerRequest.Add(kernelBytes);
        // With 500 heap bytes per request, a 300-byte frame and 100 of its bytes in the kernel,
        // 200 frame bytes are still in the heap, leaving 500 - 200 = 300. Last() is this run's
        // figure, so the Add above must come first.
        outcome.beyondFrame.Add(outcome.bytesPerRequest.Last() -
                                (kHeaderBytes + DocumentBytes() - kernelBytes));
    }
    // Dropping the requests here keeps them out of the next baseline, which may belong to the
    // other load.
    load.forget();
}
