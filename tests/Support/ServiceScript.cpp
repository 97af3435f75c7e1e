#include "tests/Support/ServiceScript.h"

#include "tests/Support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QXmlStreamReader>

namespace TrelTest {

namespace {

// Missing numbers become 0 and a missing document becomes empty. The base64 form is preferred when
// present, as it can carry bytes that are not valid text.
RecordedFrame FrameOfLine(const QJsonObject& line) {
    RecordedFrame frame;
    frame.id = line.value(QStringLiteral("id")).toInt();
    frame.length = line.value(QStringLiteral("length")).toInt();
    const QJsonValue encoded = line.value(QStringLiteral("document64"));
    frame.document = encoded.isString()
                         ? QByteArray::fromBase64(encoded.toString().toLatin1())
                         : line.value(QStringLiteral("document")).toString().toUtf8();
    return frame;
}

// The order of the tests sorts the lines: one with args sets the command line, a connected event
// counts a connection, and an id without an event is a frame. Other lines are ignored.
void AddLine(ServiceRecord& record, const QJsonObject& line) {
    if (line.contains(QStringLiteral("args"))) {
        record.arguments.clear();
        for (const QJsonValue& word : line.value(QStringLiteral("args")).toArray()) {
            record.arguments.append(word.toString());
        }
    } else if (line.value(QStringLiteral("event")).toString() == QLatin1String("connected")) {
        ++record.connections;
    } else if (!line.contains(QStringLiteral("event")) && line.contains(QStringLiteral("id"))) {
        record.frames.append(FrameOfLine(line));
    }
}

} // namespace

QString WriteServiceScript(const QJsonObject& script) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/service-script-XXXXXX.json"));
    // The file must outlast this function, since the service opens it by name later.
    file.setAutoRemove(false);
    if (!file.open()) {
        return {};
    }
    file.write(QJsonDocument(script).toJson(QJsonDocument::Compact));
    file.close();
    return file.fileName();
}

QJsonObject Script(const QJsonArray& rules, const QString& otherwise) {
    return {{QStringLiteral("rules"), rules}, {QStringLiteral("otherwise"), otherwise}};
}

QJsonObject Rule(const QString& action, const QJsonArray& steps) {
    return {{QStringLiteral("action"), action}, {QStringLiteral("steps"), steps}};
}

QJsonObject Step(const char* key, const QJsonValue& value) {
    return {{QString::fromLatin1(key), value}};
}

QJsonObject ReplyStep(const QString& action, const QString& body) {
    QJsonObject step{{QStringLiteral("reply"), action}};
    if (!body.isEmpty()) {
        step.insert(QStringLiteral("body"), body);
    }
    return step;
}

// Both numbers go into the script unchecked, so a test can announce any length.
QJsonObject RawHeader(qint32 id, qint32 length, const QString& then) {
    return {{QStringLiteral("rawHeader"),
             QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("length"), length}}},
            {QStringLiteral("then"), then}};
}

// Only the root element is looked at; without an Action attribute the result is empty. A document
// that breaks off before its root also ends the loop, because atEnd is true after a parse error.
QString ActionOf(const RecordedFrame& frame) {
    QXmlStreamReader reader(frame.document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            return reader.attributes().value(QStringLiteral("Action")).toString();
        }
    }
    return QString();
}

// Counts frames, not occurrences: a frame that names the property twice adds one. The search is
// for exact bytes, so an element with attributes or inner spaces does not match.
int CountProperty(const ServiceRecord& record, const QString& property) {
    const QByteArray element = "<Property>" + property.toUtf8() + "</Property>";
    int count = 0;
    for (const RecordedFrame& frame : record.frames) {
        count += frame.document.contains(element) ? 1 : 0;
    }
    return count;
}

// A file that cannot be opened gives an empty record, so callers can poll before the service has
// started.
ServiceRecord ReadServiceRecord(const QString& path) {
    ServiceRecord record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return record;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n')) {
            break; // still being written
        }
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // A complete line that is not a JSON object is skipped and reading goes on.
        if (document.isObject()) {
            AddLine(record, document.object());
        }
    }
    return record;
}

bool WaitForServiceRecord(const QString& path,
                          const std::function<bool(const ServiceRecord&)>& pred, int timeoutMs) {
    // The whole file is read again at each poll, so the predicate sees the full record and not
    // just new lines.
    return WaitUntil([&] { return pred(ReadServiceRecord(path)); }, timeoutMs);
}

QString ServiceBinDir() {
    return QCoreApplication::applicationDirPath();
}

} // namespace TrelTest
