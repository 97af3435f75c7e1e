#include "bench/BenchSettings.h"

#include <QJsonArray>

namespace {

bool TakeNumber(const QStringList& arguments, int* at, int* value) {
    if (*at + 1 >= arguments.size()) {
        return false;
    }
    bool ok = false;
    *value = arguments[++*at].toInt(&ok);
    return ok && *value > 0;
}

bool TakeText(const QStringList& arguments, int* at, QString* value) {
    if (*at + 1 >= arguments.size()) {
        return false;
    }
    *value = arguments[++*at];
    return true;
}

// A comma-separated list of reply sizes in MB.
bool TakeSizes(const QString& list, QList<qint64>* sizes) {
    sizes->clear();
    for (const QString& word : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double mb = word.toDouble(&ok);
        if (!ok || mb <= 0) {
            return false;
        }
        sizes->append(static_cast<qint64>(mb * 1e6));
    }
    return !sizes->isEmpty();
}

// "BYTES,FRAMES[,VALUEBYTES]" of a memory probe.
bool TakeProbe(const QString& shape, BenchSettings* settings) {
    const QStringList words = shape.split(QLatin1Char(','));
    bool bytesOk = false;
    bool framesOk = false;
    bool valueOk = true;
    if (words.size() == 2 || words.size() == 3) {
        settings->probeBytes = words[0].toLongLong(&bytesOk);
        settings->probeFrames = words[1].toInt(&framesOk);
    }
    if (words.size() == 3) {
        settings->probeValueBytes = words[2].toInt(&valueOk);
    }
    return bytesOk && framesOk && valueOk && settings->probeBytes > 0 &&
           settings->probeFrames > 0 && settings->probeValueBytes >= 0;
}

} // namespace

QString BenchSettings::Usage() {
    return QStringLiteral(
        "usage: bench_transport [--json FILE] [--futures-parse-json FILE] [--runs N]\n"
        "                       [--figures latency,multi,startup,large,scale]\n"
        "                       [--transports plugin,direct,bareqt,bareunix] [--reply-mb "
        "1,20,100]\n"
        "                       [--quick]");
}

bool BenchSettings::Parse(const QStringList& arguments, QString* problem) {
    for (int at = 1; at < arguments.size(); ++at) {
        const QString& word = arguments[at];
        bool ok = true;
        if (word == QLatin1String("--json")) {
            ok = TakeText(arguments, &at, &jsonPath);
        } else if (word == QLatin1String("--futures-parse-json")) {
            ok = TakeText(arguments, &at, &futuresParseJson);
        } else if (word == QLatin1String("--runs")) {
            ok = TakeNumber(arguments, &at, &runs);
        } else if (word == QLatin1String("--figures")) {
            QString list;
            ok = TakeText(arguments, &at, &list);
            figures = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (word == QLatin1String("--transports")) {
            QString list;
            ok = TakeText(arguments, &at, &list);
            transports = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (word == QLatin1String("--reply-mb")) {
            QString list;
            ok = TakeText(arguments, &at, &list) && TakeSizes(list, &replyBytes);
        } else if (word == QLatin1String("--memory-probe")) {
            QString shape;
            ok = TakeText(arguments, &at, &shape) && TakeProbe(shape, this);
        } else if (word == QLatin1String("--quick")) {
            Shrink(10);
        } else {
            ok = false;
        }
        if (!ok) {
            *problem = QStringLiteral("cannot use '%1'\n%2").arg(word, Usage());
            return false;
        }
    }
    return true;
}

void BenchSettings::Shrink(int factor) {
    runs = qMax(2, runs / 2);
    sequentialRequests /= factor;
    pipelinedRequests /= factor;
    startupClients = qMax(3, startupClients / factor);
    scaleClients = qMax(4, scaleClients / factor);
    scaleRuns = 1;
    replyBytes = {1000000, 20000000};
    largeRuns = 1;
}

QJsonObject BenchSettings::ToJson() const {
    QJsonArray sizes;
    for (qint64 bytes : replyBytes) {
        sizes.append(static_cast<double>(bytes));
    }
    return {{QStringLiteral("runs"), runs},
            {QStringLiteral("sequentialRequests"), sequentialRequests},
            {QStringLiteral("pipelinedRequests"), pipelinedRequests},
            {QStringLiteral("inFlight"), inFlight},
            {QStringLiteral("hostThreads"), hostThreads},
            {QStringLiteral("startupClients"), startupClients},
            {QStringLiteral("scaleClients"), scaleClients},
            {QStringLiteral("scalePendingPerClient"), scalePending},
            {QStringLiteral("scaleRuns"), scaleRuns},
            {QStringLiteral("replyBytes"), sizes},
            {QStringLiteral("replyFrames"), replyFrames},
            {QStringLiteral("largeReplyRuns"), largeRuns}};
}
