/*
 * Times fresh starts of the plug-in's client and of the direct client, one of each per round, and
 * reports both in one table row. Each start builds its own client and service and tears them down
 * before the next begins, so no start finds a service left by an earlier one. Failed starts leave
 * no sample, which is how Run notices them.
 */
#include "bench/StartupFigure.h"

#include "bench/DirectClient.h"
#include "bench/PluginClient.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

double Milliseconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The direct client's start: the service process up and its "ready" line read, then a
// connected socket.
bool DirectStart(const QString& replies, double* ms) {
    QElapsedTimer clock;
    clock.start();
    // The clock is already running, so launching the process is part of the figure. The service is
    // declared before the client and therefore outlives it; both are torn down after the time has
    // been stored, so shutdown is not measured.
    ReplayService service;
    if (!service.Start(replies)) {
        return false;
    }
    DirectClient client(DirectClient::Work::Xml);
    // The plain name is enough because Start was given no folder, which leaves the server in
    // TMPDIR.
    if (!client.Connect(ReplayService::ServerName())) {
        return false;
    }
    *ms = Milliseconds(clock);
    return true;
}

void AddDirectStart(const QString& replies, SampleSet& samples) {
    double ms = 0;
    if (DirectStart(replies, &ms)) {
        samples.Add(ms);
    }
}

} // namespace

void StartupFigure::AddPluginStart(const QString& replies, SampleSet& samples) {
    double ms = 0;
    PluginClient client(m_Host);
    // The time comes from Start itself and covers Initialize up to its future, not the making of
    // the client before it.
    if (client.Start(ReplayService::ReplayArguments(replies), &ms)) {
        samples.Add(ms);
    }
}

void StartupFigure::Run() {
    const QString replies = ReplayService::WriteReplies(QStringLiteral("startup-replies.xml"),
                                                        {ReplyCorpus::StatsReply()});
    SampleSet plugin;
    SampleSet direct;
    for (int i = 0; i < m_Settings.startupClients; ++i) {
        std::fprintf(stderr, "[bench] start-up: client %d of %d\n", i + 1,
                     m_Settings.startupClients);
        // The two take turns at going first.
        const bool directFirst = i % 2 != 0;
        // Even rounds run the plug-in first and odd rounds the direct client, so neither always
        // gains from what the other has just warmed up.
        if (directFirst) {
            AddDirectStart(replies, direct);
        }
        AddPluginStart(replies, plugin);
        if (!directFirst) {
            AddDirectStart(replies, direct);
        }
    }
    // One missing sample in either set is enough to report a failure. The row below is added all
    // the same, from the starts that worked.
    if (plugin.Size() < static_cast<size_t>(m_Settings.startupClients) ||
        direct.Size() < static_cast<size_t>(m_Settings.startupClients)) {
        m_Table.AddFailure(QStringLiteral("start-up"), QStringLiteral("a client did not start"));
    }
    m_Table.Add({QStringLiteral("3. Start-up, Initialize to init future (ms)"), plugin.Summarize(),
                 QStringLiteral("direct client"), direct.Summarize(), Target::ValueAtMost(100),
                 QStringLiteral("replay, started per client"),
                 QStringLiteral("%1 fresh clients").arg(m_Settings.startupClients),
                 QStringLiteral("median, min and max over the clients; the direct client starts "
                                "the same service, reads its \"ready\" line and connects")});
}
