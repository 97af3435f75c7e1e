#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The counts the bench runs with. The defaults keep a whole run within a few minutes on a
// two-core machine; every count is printed with the figures it produced.
struct BenchSettings {
    int runs = 5; // repeated runs per figure
    int sequentialRequests = 10000;
    int pipelinedRequests = 100000;
    int inFlight = 256;
    int hostThreads = 8;
    int startupClients = 20;
    int scaleClients = 64;
    int scalePending = 1000;
    int scaleRuns = 3;
    QList<qint64> replyBytes{1000000, 20000000, 100000000};
    int replyFrames = 100;
    int largeRuns = 3;
    qint64 probeBytes = 0; // set: this process is a memory probe (see MemoryProbe)
    int probeFrames = 0;
    int probeValueBytes = 0; // > 0: the probe's rows hold one binpath value of this size each
    QString jsonPath;
    QString futuresParseJson; // the typed-future parse benchmark's own JSON output
    QStringList figures{QStringLiteral("latency"), QStringLiteral("multi"),
                        QStringLiteral("startup"), QStringLiteral("large"),
                        QStringLiteral("scale")};
    // Which clients the round-trip figures drive; fewer, to profile one of them alone.
    QStringList transports{QStringLiteral("plugin"), QStringLiteral("direct"),
                           QStringLiteral("bareqt"), QStringLiteral("bareunix")};

    // Reads the command line; false (with the reason) on a word it does not know.
    bool Parse(const QStringList& arguments, QString* problem);
    bool Runs(const char* figure) const { return figures.contains(QLatin1String(figure)); }
    bool Drives(const char* transport) const {
        return transports.contains(QLatin1String(transport));
    }
    QJsonObject ToJson() const;
    static QString Usage();

private:
    // Divides every count by `factor`, for a quick look while working on the bench.
    void Shrink(int factor);
};
