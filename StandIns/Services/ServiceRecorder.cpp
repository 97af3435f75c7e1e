#include "StandIns/Services/ServiceRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

namespace TrelService {

namespace {

bool IsValidUtf8(const QByteArray& bytes) {
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

bool ServiceRecorder::Open(const QString& path, QString* problem) {
    m_File.setFileName(path);
    if (!m_File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *problem = QStringLiteral("cannot write the record %1: %2").arg(path, m_File.errorString());
        return false;
    }
    return true;
}

void ServiceRecorder::RecordStart(const QStringList& words, qint64 pid) {
    WriteLine({{QStringLiteral("args"), QJsonArray::fromStringList(words)},
               {QStringLiteral("pid"), pid}});
}

void ServiceRecorder::RecordConnected() {
    WriteLine({{QStringLiteral("event"), QStringLiteral("connected")}});
}

void ServiceRecorder::RecordFrame(qint32 id, qint32 length, const QByteArray& document) {
    QJsonObject line{{QStringLiteral("id"), id},
                     {QStringLiteral("length"), length},
                     {QStringLiteral("document"), QString::fromUtf8(document)}};
    if (!IsValidUtf8(document)) {
        line.insert(QStringLiteral("document64"), QString::fromLatin1(document.toBase64()));
    }
    WriteLine(line);
}

void ServiceRecorder::RecordBrokenHeader(qint32 id, qint32 length) {
    WriteLine({{QStringLiteral("event"), QStringLiteral("brokenHeader")},
               {QStringLiteral("id"), id},
               {QStringLiteral("length"), length}});
}

void ServiceRecorder::WriteLine(const QJsonObject& line) {
    if (!m_File.isOpen()) {
        return;
    }
    m_File.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    m_File.write("\n");
    m_File.flush();
}

} // namespace TrelService
