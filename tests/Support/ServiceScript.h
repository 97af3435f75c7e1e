#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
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

// The script {"rules": rules, "otherwise": otherwise}.
QJsonObject Script(const QJsonArray& rules, const QString& otherwise = QStringLiteral("complete"));
// The rule {"action": action, "steps": steps}: requests with this action get these steps.
QJsonObject Rule(const QString& action, const QJsonArray& steps);
// A step of one key, such as {"close": true} or {"delayMs": 50}.
QJsonObject Step(const char* key, const QJsonValue& value);
// The step {"reply": action, "body": body}: a reply under the request's id.
QJsonObject ReplyStep(const QString& action, const QString& body = {});
// A step writing exactly this frame header, then the text `then`.
QJsonObject RawHeader(qint32 id, qint32 length, const QString& then = {});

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

// The "Action" attribute of a recorded request document.
QString ActionOf(const RecordedFrame& frame);
// How many of the frames received set the property of this name.
int CountProperty(const ServiceRecord& record, const QString& property);

// What the record file holds so far; a line still being written is left out.
ServiceRecord ReadServiceRecord(const QString& path);

// Reads the record again until pred(record) holds (true) or timeoutMs have passed (false), as
// WaitUntil does.
bool WaitForServiceRecord(const QString& path,
                          const std::function<bool(const ServiceRecord&)>& pred, int timeoutMs);

// The folder holding the test executable; the services are built beside it.
QString ServiceBinDir();

} // namespace TrelTest
