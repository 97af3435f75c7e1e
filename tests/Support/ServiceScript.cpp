#include "tests/Support/ServiceScript.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTimer>

namespace TrelTest {

namespace {

constexpr int kRecordPollMs = 10;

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
    file.setAutoRemove(false);
    if (!file.open()) {
        return {};
    }
    file.write(QJsonDocument(script).toJson(QJsonDocument::Compact));
    file.close();
    return file.fileName();
}

QJsonObject ReplyStep(const QString& action, const QString& body) {
    QJsonObject step{{QStringLiteral("reply"), action}};
    if (!body.isEmpty()) {
        step.insert(QStringLiteral("body"), body);
    }
    return step;
}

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
        if (document.isObject()) {
            AddLine(record, document.object());
        }
    }
    return record;
}

bool WaitForServiceRecord(const QString& path,
                          const std::function<bool(const ServiceRecord&)>& pred, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    if (pred(ReadServiceRecord(path))) {
        return true;
    }
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        held = pred(ReadServiceRecord(path));
        if (held || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start(kRecordPollMs);
    loop.exec();
    return held;
}

QString ServiceBinDir() {
    return QCoreApplication::applicationDirPath();
}

} // namespace TrelTest
