#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace TrelService {

// The record a test reads back: JSON lines, each flushed as it is written, so a reader polling
// the file sees every event as soon as it has happened. Records nothing until opened.
class ServiceRecorder {
public:
    bool Open(const QString& path, QString* problem);

    void RecordStart(const QStringList& words, qint64 pid);
    void RecordConnected();
    void RecordFrame(qint32 id, qint32 length, const QByteArray& document);
    // A header that closed its connection (negative or oversized length).
    void RecordBrokenHeader(qint32 id, qint32 length);

private:
    void WriteLine(const QJsonObject& line);

    QFile m_File;
};

} // namespace TrelService
