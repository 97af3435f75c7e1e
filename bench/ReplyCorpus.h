#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The reply documents the replay service answers with. Each carries "{id}" where the request's
// id goes.
class ReplyCorpus {
public:
    // A completed statistics reply with one bin: what every small request gets.
    static QByteArray StatsReply();
    // A search reply of `rows` rows (about 200 bytes each) cut into `frames` documents: partial
    // results, then the completed one. Only the first declares the columns.
    static QList<QByteArray> SearchReply(int rows, int frames);
    // The same with large elements: every row is one binpath value of `valueBytes` bytes.
    static QList<QByteArray> SearchReply(int rows, int frames, int valueBytes);
    // Rows that make a search reply of about `bytes` bytes.
    static int RowsForBytes(qint64 bytes);
    static int RowsForBytes(qint64 bytes, int valueBytes);
    static qint64 TotalBytes(const QList<QByteArray>& documents);
    // Writes the documents one after another, as the replay service reads them.
    static bool WriteReplayFile(const QString& path, const QList<QByteArray>& documents);
    // The documents with this id put in, as they arrive at a client.
    static QList<QByteArray> WithId(const QList<QByteArray>& documents, int32_t id);
};
