/*
 * Builds the XML replies as byte arrays, sizes them and writes them out for replay. Both
 * SearchReply forms go through FramedSearchReply and differ only in their columns and their row
 * writer. Documents keep the "{id}" placeholder until WithId fills it in on copies, so one set can
 * serve many requests.
 */
#include "bench/ReplyCorpus.h"

#include <QFile>

namespace {

const QByteArray kDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QByteArray kIdPlaceholder = QByteArrayLiteral("{id}");
constexpr int kRowBytes = 200;

QByteArray ReplyStart(const char* action) {
    return kDeclaration + "<ZentSearchReply MessageID=\"{id}\"><Result Action=\"" + action + "\">";
}

// A row with a name, the bin path the search future keeps, a duration and a comment.
void AppendRow(QByteArray& xml, int index) {
    // Index 1234 becomes "001234", in folder Reel_001, so the folder changes every 1000 rows. The
    // padding keeps rows the same size up to index 999999, which lets RowsForBytes measure row 0
    // for them all.
    const QByteArray n = QByteArray::number(index).rightJustified(6, '0');
    xml += "<Mob><V cid=\"1\">Interview take " + n +
           "</V><V cid=\"2\">Projects/Documentary Series/Episode 03/Reel_" + n.left(3) +
           "/Interview_" + n +
           "</V><V cid=\"3\">00:01:23:12</V><V cid=\"4\">Caf\xC3\xA9 "
           "interior, \xC3\xA9t\xC3\xA9</V></Mob>";
}

// `rows` rows cut into `frames` documents: partial results, then the completed one. Only the
// first declares the `columns`; `appendRow` adds row number n, and `rowBytes` is the room each
// row is given in advance.
template <class AppendRowFn>
QList<QByteArray> FramedSearchReply(int rows, int frames, const char* columns, int rowBytes,
                                    AppendRowFn appendRow) {
    QList<QByteArray> documents;
    int row = 0;
    for (int frame = 0; frame < frames; ++frame) {
        // With a single frame, the first document is also the last: it declares the columns and is
        // marked completed.
        const bool last = frame + 1 == frames;
        QByteArray xml = ReplyStart(last ? "ActionCompleted" : "ActionPartialResult");
        // The end is computed from the total, so rounding never loses a row: 10 rows in 3 frames
        // end at 3, 6 and 10, giving 3, 3 and 4 rows. The product is taken in 64 bits because rows
        // * frames may not fit an int.
        const int end = static_cast<int>(static_cast<qint64>(rows) * (frame + 1) / frames);
        xml.reserve((end - row) * rowBytes + 512);
        if (frame == 0) {
            xml += columns;
        }
        for (; row < end; ++row) {
            appendRow(xml, row);
        }
        xml += "</Result></ZentSearchReply>";
        documents.append(xml);
    }
    return documents;
}

} // namespace

QByteArray ReplyCorpus::StatsReply() {
    return ReplyStart("ActionCompleted") +
           "<Bin NumAudio=\"3\" NumIndexed=\"2\">Interviews</Bin></Result></ZentSearchReply>";
}

QList<QByteArray> ReplyCorpus::SearchReply(int rows, int frames) {
    return FramedSearchReply(rows, frames,
                             "<Col id=\"1\" Type=\"name\"/><Col id=\"2\" Type=\"binpath\"/>"
                             "<Col id=\"3\" Type=\"duration\"/><Col id=\"4\" Type=\"comment\"/>",
                             kRowBytes + 16, &AppendRow);
}

QList<QByteArray> ReplyCorpus::SearchReply(int rows, int frames, int valueBytes) {
    const QByteArray value(valueBytes, 'v');
    return FramedSearchReply(
        rows, frames, "<Col id=\"1\" Type=\"binpath\"/>", valueBytes + 32,
        [&value](QByteArray& xml, int) { xml += "<Mob><V cid=\"1\">" + value + "</V></Mob>"; });
}

int ReplyCorpus::RowsForBytes(qint64 bytes, int valueBytes) {
    // 26 is the markup around one value: 16 bytes before it and 10 after. For 1000000 bytes with
    // values of 974 bytes this gives 1000 rows. The envelope and columns are not counted, and the
    // result is at least one row.
    return static_cast<int>(qMax<qint64>(1, bytes / (valueBytes + 26)));
}

int ReplyCorpus::RowsForBytes(qint64 bytes) {
    QByteArray row;
    AppendRow(row, 0);
    return static_cast<int>(qMax<qint64>(1, bytes / row.size()));
}

qint64 ReplyCorpus::TotalBytes(const QList<QByteArray>& documents) {
    qint64 total = 0;
    for (const QByteArray& document : documents) {
        total += document.size();
    }
    return total;
}

bool ReplyCorpus::WriteReplayFile(const QString& path, const QList<QByteArray>& documents) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    for (const QByteArray& document : documents) {
        // The newline ends each document in the file. A short write gives up at once and leaves a
        // partial file behind.
        if (file.write(document) != document.size() || !file.putChar('\n')) {
            return false;
        }
    }
    // QFile buffers its writes, so a full disk may show up only at this flush.
    return file.flush();
}

QList<QByteArray> ReplyCorpus::WithId(const QList<QByteArray>& documents, int32_t id) {
    QList<QByteArray> replies;
    const QByteArray number = QByteArray::number(id);
    for (const QByteArray& document : documents) {
        QByteArray reply = document;
        // Only the first placeholder is replaced, and a document without one is passed on
        // unchanged.
        const int at = reply.indexOf(kIdPlaceholder);
        if (at >= 0) {
            reply.replace(at, kIdPlaceholder.size(), number);
        }
        replies.append(reply);
    }
    return replies;
}
