/*
 * Reads the JSON that bench_futures_parse wrote and adds a single row to the table, or a failure
 * when there is nothing to compare. Run picks the repetitions of two benchmarks by name, the
 * future's parse and the bare reader pass, and summarizes each set on its own.
 */
#include "bench/FuturesParseFigure.h"

#include "bench/SampleSet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Speed in MB/s of every repetition of one benchmark (aggregates left out).
SampleSet Speeds(const QJsonArray& benchmarks, const QString& name) {
    SampleSet speeds;
    for (const QJsonValue& value : benchmarks) {
        const QJsonObject run = value.toObject();
        // Comparing the whole run_name keeps BM_BareReaderPassOnWholeArray out of the samples of
        // BM_BareReaderPass.
        if (run.value(QStringLiteral("run_name")).toString() != name ||
            run.value(QStringLiteral("run_type")).toString() != QLatin1String("iteration")) {
            continue;
        }
        speeds.Add(run.value(QStringLiteral("bytes_per_second")).toDouble() / 1e6);
    }
    return speeds;
}

} // namespace

void FuturesParseFigure::Run() {
    QFile file(m_JsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_Table.AddFailure(
            QStringLiteral("typed-future parse"),
            QStringLiteral("no output of bench_futures_parse at %1").arg(m_JsonPath));
        return;
    }
    // Content that is not valid JSON yields an empty array here, so it ends in the second failure
    // below.
    const QJsonArray benchmarks = QJsonDocument::fromJson(file.readAll())
                                      .object()
                                      .value(QStringLiteral("benchmarks"))
                                      .toArray();
    const SampleSet future = Speeds(benchmarks, QStringLiteral("BM_FindMobSetReplyXML"));
    const SampleSet bare = Speeds(benchmarks, QStringLiteral("BM_BareReaderPass"));
    if (future.Size() == 0 || bare.Size() == 0) {
        m_Table.AddFailure(QStringLiteral("typed-future parse"),
                           QStringLiteral("bench_futures_parse's output lacks its figures"));
        return;
    }
    // These are speeds, where more is better, so the target is a floor: 450 MB/s against 500 MB/s
    // gives 0.9 and is met.
    m_Table.Add({QStringLiteral("4. Search future SetReplyXML, 100,000 rows in memory (MB/s)"),
                 future.Summarize(), QStringLiteral("bare QXmlStreamReader pass"), bare.Summarize(),
                 Target::RatioAtLeast(0.8), QStringLiteral("none, in memory"),
                 QStringLiteral("%1 repetitions").arg(future.Size()),
                 QStringLiteral("the parse alone, from bench_futures_parse (run just before)")});
}
