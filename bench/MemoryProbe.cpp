/*
 * Measures one search's memory across two processes. Spawn starts this program again with
 * --memory-probe and reads two byte counts from its standard output; Run does the search in that
 * process and prints them. The argument text and the printed line are the contract between the
 * two, so both sides must change together.
 */
#include "bench/MemoryProbe.h"

#include "bench/PluginClient.h"
#include "bench/ProcessMeter.h"
#include "bench/ReplayService.h"
#include "bench/ReplyCorpus.h"

#include "Interfaces/ISearchClientFindMobFuture.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int kProbeTimeoutMs = 120000;
constexpr double kMb = 1e6;
constexpr uint16_t kSearchBins = 0x1;

// Gives 0 when the future lacks the FindMob interface or the call fails, which Run then sees as a
// mismatch with the rows it wrote.
uint32_t ResultCount(Trel::ISearchFuture* future) {
    QelRef<Trel::ISearchClientFindMobFuture> typed =
        QelRef<Trel::ISearchFuture>(future).query<Trel::ISearchClientFindMobFuture>(
            Trel::IID_ISearchClientFindMobFuture);
    uint32_t count = 0;
    return typed && typed->GetResultCount(&count) == kQelOk ? count : 0;
}

} // namespace

bool MemoryProbe::Run(IQelUnknown* host, qint64 bytes, int frames, int valueBytes) {
    const int rows = valueBytes > 0 ? ReplyCorpus::RowsForBytes(bytes, valueBytes)
                                    : ReplyCorpus::RowsForBytes(bytes);
    const QString replies = ReplayService::WriteReplies(
        QStringLiteral("probe-replies.xml"),
        valueBytes > 0 ? ReplyCorpus::SearchReply(rows, frames, valueBytes)
                       : ReplyCorpus::SearchReply(rows, frames));
    PluginClient plugin(host);
    if (replies.isEmpty() || !plugin.Start(ReplayService::ReplayArguments(replies)) ||
        !ProcessMeter::ResetPeak()) {
        return false;
    }
    // Both baselines are taken after the client has started and the peak was reset, so start-up
    // memory is not charged to the search.
    const uint64_t heapBefore = ProcessMeter::SettledHeapInUse();
    const uint64_t residentBefore = ProcessMeter::ResidentBytes();
    QelRef<Trel::ISearchFuture> future;
    // The row count is compared too, so a search that succeeds with only part of the reply yields
    // no figures.
    if (plugin->FindMob("Interview", kSearchBins, future.put()) != kQelOk ||
        future->Wait() != kQelOk || future->GetResultCode() != kQelOk ||
        ResultCount(future.get()) != static_cast<uint32_t>(rows)) {
        return false;
    }
    const uint64_t peak = ProcessMeter::PeakResidentBytes() - residentBefore;
    // What the future holds once the worker has let go of the reply.
    const uint64_t kept = ProcessMeter::SettledHeapInUse() - heapBefore;
    // Spawn accepts exactly two words, so nothing else may go to standard output in the probe
    // process.
    std::printf("%llu %llu\n", static_cast<unsigned long long>(peak),
                static_cast<unsigned long long>(kept));
    return true;
}

bool MemoryProbe::Spawn(qint64 bytes, int frames, double* peakMb, double* keptMb, int valueBytes) {
    QProcess probe;
    // The probe's error output passes straight to the bench's own and cannot mix with the figures.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory-probe"),
                 QStringLiteral("%1,%2,%3").arg(bytes).arg(frames).arg(valueBytes)});
    if (!probe.waitForFinished(kProbeTimeoutMs) || probe.exitCode() != 0) {
        // After a timeout the probe may still be running; it is ended and waited for before the
        // QProcess goes away.
        probe.kill();
        probe.waitForFinished();
        return false;
    }
    // simplified drops the newline, so "52000000 1000000" splits into two words and gives 52 and 1
    // MB.
    const QList<QByteArray> words = probe.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2) {
        return false;
    }
    *peakMb = words[0].toDouble() / kMb;
    *keptMb = words[1].toDouble() / kMb;
    return true;
}
