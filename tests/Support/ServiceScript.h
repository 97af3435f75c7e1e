#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Helpers for tests that drive the stand-in indexer services: scripts for their scripted mode
// ("-script FILE") and the records of what they received ("-record FILE"). The formats are
// described in StandIns/Services/README.md.
namespace TrelTest {

// Writes the script as a new file in QDir::tempPath() and returns its path.
QString WriteServiceScript(const QJsonObject& script);

// The step {"reply": action, "body": body}: a reply under the request's id.
QJsonObject ReplyStep(const QString& action, const QString& body = {});

struct RecordedFrame {
    qint32 id;
    qint32 length;
    QByteArray document;
};

struct ServiceRecord {
    QStringList arguments; // secrets appear as "sha256:<hex>"
    int connections = 0;
    QList<RecordedFrame> frames;
};

// What the record file holds so far; a line still being written is left out.
ServiceRecord ReadServiceRecord(const QString& path);

// Reads the record again every 10 ms until pred(record) holds (true) or timeoutMs have passed
// (false). Runs the calling thread's event loop meanwhile.
bool WaitForServiceRecord(const QString& path,
                          const std::function<bool(const ServiceRecord&)>& pred, int timeoutMs);

// The folder holding the test executable; the services are built beside it.
QString ServiceBinDir();

} // namespace TrelTest
