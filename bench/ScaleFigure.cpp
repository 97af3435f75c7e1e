#include "bench/ScaleFigure.h"

#include "bench/DirectClient.h"
#include "bench/PluginClient.h"
#include "bench/ProcessMeter.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"

#include <QXmlStreamWriter>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kMode = QStringLiteral("replay, paused (SIGSTOP)");

// The size of one pending request's document, as the plug-in writes it.
int DocumentBytes() {
    QByteArray document;
    QXmlStreamWriter writer(&document);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("ZentSearchMessage"));
    writer.writeAttribute(QStringLiteral("MessageID"), QStringLiteral("12345"));
    writer.writeAttribute(QStringLiteral("Action"), QStringLiteral("GetStats"));
    writer.writeEndElement();
    return document.size();
}

} // namespace

void ScaleFigure::Run() {
    Outcome plugin;
    Outcome direct;
    MeasurePlugin(plugin);
    MeasureDirect(direct);
    if (!plugin.ok || !direct.ok) {
        m_Table.AddFailure(QStringLiteral("scale"), QStringLiteral("a client or request failed"));
    }
    const int pending = m_Settings.scaleClients * m_Settings.scalePending;
    const QString counts = QStringLiteral("%1 clients x %2 pending x %3 runs")
                               .arg(m_Settings.scaleClients)
                               .arg(m_Settings.scalePending)
                               .arg(m_Settings.scaleRuns);
    m_Table.Add({QStringLiteral("5. Heap per pending request (bytes)"),
                 plugin.bytesPerRequest.Summarize(), QStringLiteral("direct client"),
                 direct.bytesPerRequest.Summarize(), Target::ValueAtMost(1024), kMode, counts,
                 QStringLiteral("allocator bytes in use (mallinfo2) once every client has written "
                                "its requests, less those before, over the %1 requests; the "
                                "documents (about %2 bytes each) are then in the kernel's socket "
                                "buffers, so the figure is what waits beyond the document")
                     .arg(pending)
                     .arg(DocumentBytes())});
    m_Table.Add({QStringLiteral("5. Time to complete them all (ms)"), plugin.completeMs.Summarize(),
                 QStringLiteral("direct client"), direct.completeMs.Summarize(), Target::None(),
                 kMode, counts,
                 QStringLiteral("from resuming the service, which was paused while the requests "
                                "were made, until every future has completed")});
}

void ScaleFigure::MeasurePlugin(Outcome& outcome) {
    const QString replies = ReplayService::WriteReplies(QStringLiteral("scale-replies.xml"),
                                                        {ReplyCorpus::StatsReply()});
    std::vector<std::unique_ptr<PluginClient>> clients;
    QStringList records;
    for (int c = 0; c < m_Settings.scaleClients; ++c) {
        std::fprintf(stderr, "[bench] scale: plug-in client %d of %d\n", c + 1,
                     m_Settings.scaleClients);
        records << ReplayService::ScratchFile(QStringLiteral("scale-record-%1.jsonl").arg(c));
        clients.push_back(std::make_unique<PluginClient>(m_Host));
        if (!clients.back()->Start(ReplayService::ReplayArguments(replies, records.back()))) {
            outcome.ok = false;
            return;
        }
    }
    std::vector<QelRef<Trel::ISearchFuture>> futures;
    futures.reserve(static_cast<size_t>(m_Settings.scaleClients * m_Settings.scalePending));
    Load load;
    load.issue = [&]() {
        for (int k = 0; k < m_Settings.scalePending; ++k) {
            for (const std::unique_ptr<PluginClient>& client : clients) {
                futures.emplace_back();
                (*client)->GetIndexStats(false, futures.back().put());
            }
        }
    };
    load.await = [&]() {
        bool ok = true;
        for (const QelRef<Trel::ISearchFuture>& future : futures) {
            ok = future && future->Wait() == kQelOk && future->GetResultCode() == kQelOk && ok;
        }
        return ok;
    };
    load.forget = [&]() { futures.clear(); };
    MeasureRuns(ReplayService::ServingPid(records), load, outcome);
}

void ScaleFigure::MeasureDirect(Outcome& outcome) {
    const QString replies = ReplayService::WriteReplies(QStringLiteral("scale-replies.xml"),
                                                        {ReplyCorpus::StatsReply()});
    ReplayService service;
    if (!service.Start(replies)) {
        outcome.ok = false;
        return;
    }
    std::vector<std::unique_ptr<DirectClient>> clients;
    for (int c = 0; c < m_Settings.scaleClients; ++c) {
        clients.push_back(std::make_unique<DirectClient>(DirectClient::Work::Xml));
        if (!clients.back()->Connect(ReplayService::ServerName())) {
            outcome.ok = false;
            return;
        }
    }
    std::vector<std::shared_ptr<DirectRequest>> requests;
    requests.reserve(static_cast<size_t>(m_Settings.scaleClients * m_Settings.scalePending));
    Load load;
    load.issue = [&]() {
        for (int k = 0; k < m_Settings.scalePending; ++k) {
            for (const std::unique_ptr<DirectClient>& client : clients) {
                requests.push_back(client->GetStats());
            }
        }
    };
    load.await = [&]() {
        bool ok = true;
        for (const std::shared_ptr<DirectRequest>& request : requests) {
            request->Wait();
            ok = request->Action() == QLatin1String("ActionCompleted") && ok;
        }
        return ok;
    };
    load.forget = [&]() { requests.clear(); };
    MeasureRuns(service.Pid(), load, outcome);
}

void ScaleFigure::MeasureRuns(qint64 servicePid, Load& load, Outcome& outcome) {
    const double requests = static_cast<double>(m_Settings.scaleClients) * m_Settings.scalePending;
    for (int run = 0; run < m_Settings.scaleRuns && outcome.ok; ++run) {
        std::fprintf(stderr, "[bench] scale: run %d of %d\n", run + 1, m_Settings.scaleRuns);
        if (!ReplayService::Pause(servicePid)) {
            outcome.ok = false;
            return;
        }
        ProcessMeter::TrimHeap();
        const uint64_t before = ProcessMeter::SettledHeapInUse();
        load.issue();
        const uint64_t pending = ProcessMeter::SettledHeapInUse();
        const Clock::time_point resumed = Clock::now();
        ReplayService::Resume(servicePid);
        outcome.ok = load.await();
        outcome.completeMs.Add(
            std::chrono::duration<double, std::milli>(Clock::now() - resumed).count());
        outcome.bytesPerRequest.Add((static_cast<double>(pending) - static_cast<double>(before)) /
                                    requests);
        load.forget();
    }
}
