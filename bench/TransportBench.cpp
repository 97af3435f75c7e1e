// The plug-in against the transport it runs on: every figure the plug-in's number, the direct
// client's (or a bare reader pass's) and their ratio, measured in the same run against the same
// stand-in service in its replay mode. Prints one table; with --json FILE, writes it as JSON.
#include "bench/BenchSettings.h"
#include "bench/FigureTable.h"
#include "bench/FuturesParseFigure.h"
#include "bench/LargeReplyFigure.h"
#include "bench/LatencyFigures.h"
#include "bench/MemoryProbe.h"
#include "bench/MultiClientFigure.h"
#include "bench/ProcessMeter.h"
#include "bench/ScaleFigure.h"
#include "bench/StartupFigure.h"

#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QJsonObject Context(const BenchSettings& settings, double seconds) {
    return {{QStringLiteral("machine"),
             QJsonObject{{QStringLiteral("cores"), ProcessMeter::UsableCores()},
                         {QStringLiteral("system"), QSysInfo::prettyProductName()},
                         {QStringLiteral("cpu"), QSysInfo::currentCpuArchitecture()}}},
            {QStringLiteral("counts"), settings.ToJson()},
            {QStringLiteral("seconds"), seconds}};
}

void PrintCounts(const BenchSettings& s) {
    std::printf(
        "Counts: %d runs per figure; sequential %d requests; pipelined %d requests with %d in "
        "flight (1 and %d host threads); %d clients in one process; start-up %d clients; large "
        "replies %d runs per size "
        "and more for small sizes, 1 and %d frames; scale %d clients x %d pending, %d runs. "
        "Cores: %d.\n",
        s.runs, s.sequentialRequests, s.pipelinedRequests, s.inFlight, s.hostThreads, s.hostThreads,
        s.startupClients, s.largeRuns, s.replyFrames, s.scaleClients, s.scalePending, s.scaleRuns,
        ProcessMeter::UsableCores());
    std::printf("Service mode \"replay\": the stand-in service answers every request from "
                "pre-built replies and reads only the frame header, so the service is not what "
                "is measured. Ratio: the plug-in's median over the baseline's.\n\n");
}

} // namespace

int main(int argc, char** argv) {
    // Local server names live in TMPDIR: a folder of the bench's own keeps its services apart
    // from any others on the machine, and the plug-in's launcher passes it on to them.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/trel-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 2;
    }
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    QCoreApplication app(argc, argv);

    BenchSettings settings;
    QString problem;
    if (!settings.Parse(QCoreApplication::arguments(), &problem)) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 2;
    }
    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    if (settings.probeBytes > 0) {
        return MemoryProbe::Run(host.get(), settings.probeBytes, settings.probeFrames,
                                settings.probeValueBytes)
                   ? 0
                   : 1;
    }
    QElapsedTimer clock;
    clock.start();
    FigureTable table;
    if (settings.Runs("latency")) {
        LatencyFigures(host.get(), settings, table).Run();
    }
    if (settings.Runs("multi")) {
        MultiClientFigure(host.get(), settings, table).Run();
    }
    if (settings.Runs("startup")) {
        StartupFigure(host.get(), settings, table).Run();
    }
    if (settings.Runs("large")) {
        if (!settings.futuresParseJson.isEmpty()) {
            FuturesParseFigure(settings.futuresParseJson, table).Run();
        }
        LargeReplyFigure(host.get(), settings, table).Run();
    }
    if (settings.Runs("scale")) {
        ScaleFigure(host.get(), settings, table).Run();
    }
    const double seconds = static_cast<double>(clock.elapsed()) / 1000;

    std::printf("\n");
    PrintCounts(settings);
    table.Print();
    std::printf("\n%d target(s) missed; the figures took %.0f s.\n", table.Missed(), seconds);
    if (!settings.jsonPath.isEmpty() &&
        !table.WriteJson(settings.jsonPath, Context(settings, seconds))) {
        std::fprintf(stderr, "cannot write %s\n", settings.jsonPath.toUtf8().constData());
        return 2;
    }
    return 0;
}
