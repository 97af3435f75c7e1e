/*
 * Carries the request commands from a client call to a finished report. The call yields a result
 * code and a future; both go through Await, which turns a refusal into a TrelHostFailure before it
 * waits, and AwaitResults then obtains the typed interface, so results are read only from a
 * completed future. Commands that read something back fill a TableReport laid out by one of the
 * constant layouts, while those that only need completion return Done. Xml has steps of its own
 * around this path: it loads the document, fills in the request id and, if SendXML refuses,
 * examines the document for a reason to show.
 */
#include "Tools/trelhost/TrelHostRequests.h"

#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "StandIns/Host/CQelHostString.h"
#include "Tools/trelhost/TrelHostConsole.h"
#include "Tools/trelhost/TrelHostFailure.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#include <cstdint>

namespace TrelHost {

namespace {

// Bits of the scope that Search hands to FindMob. They combine with OR, so each must stay a
// separate bit.
constexpr uint16_t kScopeBins = 0x1;
constexpr uint16_t kScopeScripts = 0x2;
// Kept as bytes because Xml replaces it in the raw document, which is never decoded to a QString
// on its way to SendXML.
const QByteArray kRequestIdPlaceholder = QByteArrayLiteral("{id}");

// How a command that answers with a table prints: its name, the JSON key and the columns of its
// rows, and the text printed when there are none.
struct TableLayout {
    QString command;
    QString tableName;
    QStringList columns;
    QString emptyText;
    bool documentRows = false; // each row's last cell is a whole document
};

// The column order here is the order in which Search appends its cells, and the other layouts are
// tied to their commands in the same way. A column added here needs a cell added there.
const TableLayout kSearchTable = {
    QStringLiteral("search"),
    QStringLiteral("results"),
    {QStringLiteral("#"), QStringLiteral("kind"), QStringLiteral("clip")},
    QStringLiteral("no clips found")};
const TableLayout kStatsTable = {
    QStringLiteral("stats"),
    QStringLiteral("stats"),
    {QStringLiteral("bin"), QStringLiteral("audio"), QStringLiteral("indexed")},
    QStringLiteral("no bins indexed")};
const TableLayout kPropertyTable = {QStringLiteral("get"),
                                    QStringLiteral("values"),
                                    {QStringLiteral("#"), QStringLiteral("value")},
                                    QStringLiteral("no value")};
// The last value sets documentRows, as the second cell holds a complete reply that would not fit a
// table line.
const TableLayout kXmlTable = {QStringLiteral("xml"),
                               QStringLiteral("replies"),
                               {QStringLiteral("reply"), QStringLiteral("document")},
                               QStringLiteral("no reply documents"),
                               true};

// A report with no rows yet, laid out as `layout` says, under `fields`.
TrelHostReport TableReport(const TableLayout& layout, QList<QPair<QString, QJsonValue>> fields) {
    TrelHostReport report;
    report.command = layout.command;
    report.fields = std::move(fields);
    report.tableName = layout.tableName;
    report.columns = layout.columns;
    report.emptyText = layout.emptyText;
    report.documentRows = layout.documentRows;
    return report;
}

// Checks a getter called on a completed future. `what` is put into the message, so "the bin count"
// gives "reading the bin count failed".
void CheckRead(QelResult result, const char* what) {
    if (QelFailed(result)) {
        throw TrelHostFailure{kExitRequestFailed, result,
                              QStringLiteral("reading %1 failed").arg(QLatin1String(what)),
                              QString()};
    }
}

// A frame's length field is a signed 32-bit number: SendXML takes no longer document.
constexpr qint64 kFrameLimitBytes = INT32_MAX;
// `xml -` reads the document from standard input.
constexpr const char* kStandardInputPath = "-";
// Stands in messages where a file would show its path, since "-" alone would tell the user little.
const QString kStandardInputName = QStringLiteral("standard input");
constexpr int kInputPieceBytes = 65536;
const QString kRequestRoot = QStringLiteral("ZentSearchMessage");

QString HostStringText(const QelRef<IQelHostString>& string) {
    return QString::fromUtf8(QelHostStringText(string.get()));
}

} // namespace

// The client is held as a plain pointer and the waiter by reference, so both must outlive this
// object.
TrelHostRequests::TrelHostRequests(Trel::ISearchClient* client, TrelHostWaiter& waiter)
    : m_Client(client), m_Waiter(waiter) {}

// Static and public because the session also uses it, for requests such as Initialize and
// SetHostBins that are made outside this class.
void TrelHostRequests::CheckMade(QelResult result, const char* operation) {
    if (QelFailed(result)) {
        throw TrelHostFailure{
            kExitRequestFailed, result,
            QStringLiteral("%1 refused the request").arg(QLatin1String(operation)), QString()};
    }
}

// The result code comes first: the future is touched only when the operation accepted the request.
void TrelHostRequests::Await(QelResult made, const QelRef<Trel::ISearchFuture>& future,
                             const char* operation, const QString& what) {
    CheckMade(made, operation);
    m_Waiter.Wait(future.get(), what);
}

// Defined here and not in the header, so it can be instantiated only from this file, where its
// callers are.
template <class Typed>
QelRef<Typed> TrelHostRequests::AwaitResults(QelResult made,
                                             const QelRef<Trel::ISearchFuture>& future,
                                             const char* operation, const QString& what) {
    Await(made, future, operation, what);
    QelResult result = kQelOk;
    QelRef<Typed> typed = future.query<Typed>(Typed::kUID, &result);
    if (!typed) {
        // A query that yields nothing without a failing code is reported as kQelNullPointer, so
        // that the failure does not carry a success code.
        throw TrelHostFailure{kExitRequestFailed, QelFailed(result) ? result : kQelNullPointer,
                              QStringLiteral("the future has no typed results"), QString()};
    }
    return typed;
}

TrelHostReport TrelHostRequests::Search(const QString& text, bool bins, bool scripts) {
    // Bins alone give 0x1, scripts alone 0x2, both 0x3, and neither gives 0, which is passed on as
    // it is.
    const uint16_t scope = (bins ? kScopeBins : 0) | (scripts ? kScopeScripts : 0);
    QelRef<Trel::ISearchFuture> future;
    // The UTF-8 bytes are a temporary that lives until the end of this statement, so the pointer
    // is valid only during the call.
    const QelResult made = m_Client->FindMob(text.toUtf8().constData(), scope, future.put());
    const auto found = AwaitResults<Trel::ISearchClientFindMobFuture>(made, future, "FindMob",
                                                                      QStringLiteral("search"));

    // Counts become doubles because that is how QJsonValue holds these numbers; a double
    // represents every 32-bit value exactly.
    uint32_t count = 0;
    CheckRead(found->GetResultCount(&count), "the result count");
    TrelHostReport report =
        TableReport(kSearchTable, {{QStringLiteral("query"), text},
                                   {QStringLiteral("found"), static_cast<double>(count)}});
    // The client counts results from 0 and the "#" column from 1, so index 0 prints as row 1.
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t kind = 0;
        QelRef<IQelHostString> value;
        CheckRead(found->GetResult(i, &kind, value.put()), "a result");
        report.rows.append(
            {static_cast<double>(i + 1), static_cast<double>(kind), HostStringText(value)});
    }
    return report;
}

TrelHostReport TrelHostRequests::Stats(bool update) {
    QelRef<Trel::ISearchFuture> future;
    const QelResult made = m_Client->GetIndexStats(update, future.put());
    const auto stats = AwaitResults<Trel::ISearchClientGetIndexStatsFuture>(
        made, future, "GetIndexStats", QStringLiteral("index statistics"));

    uint32_t count = 0;
    CheckRead(stats->GetBinCount(&count), "the bin count");
    TrelHostReport report =
        TableReport(kStatsTable, {{QStringLiteral("bins"), static_cast<double>(count)}});
    for (uint32_t i = 0; i < count; ++i) {
        // A bare pointer, not a counted reference: nothing is released here, and fromUtf16 copies
        // the text up to its terminating zero before the next call.
        const char16_t* name = nullptr;
        uint32_t audio = 0;
        uint32_t indexed = 0;
        CheckRead(stats->GetBinStats(i, &name, &audio, &indexed), "bin statistics");
        report.rows.append(
            {QString::fromUtf16(name), static_cast<double>(audio), static_cast<double>(indexed)});
    }
    return report;
}

TrelHostReport TrelHostRequests::GetProperty(const QString& name) {
    QelRef<Trel::ISearchFuture> future;
    const QelResult made = m_Client->GetProperty(name.toUtf8().constData(), future.put());
    const auto property = AwaitResults<Trel::ISearchClientGetPropertyFuture>(
        made, future, "GetProperty", QStringLiteral("property %1").arg(name));

    // A property may have several values, one row each. With a count of 0 the report keeps its
    // "property" field and prints "no value" for the table.
    uint32_t count = 0;
    CheckRead(property->GetValueCount(&count), "the value count");
    TrelHostReport report = TableReport(kPropertyTable, {{QStringLiteral("property"), name}});
    for (uint32_t i = 0; i < count; ++i) {
        QelRef<IQelHostString> value;
        // GetValue takes the output first and a signed index second, unlike GetResult and
        // GetBinStats.
        CheckRead(property->GetValue(value.put(), static_cast<int32_t>(i)), "a value");
        report.rows.append({static_cast<double>(i + 1), HostStringText(value)});
    }
    return report;
}

TrelHostReport TrelHostRequests::SetProperty(const QString& name, const QString& value) {
    QelRef<Trel::ISearchFuture> future;
    const QelResult made =
        m_Client->SetProperty(name.toUtf8().constData(), value.toUtf8().constData(), future.put());
    Await(made, future, "SetProperty", QStringLiteral("setting %1").arg(name));
    // The report repeats the name and value that were asked for; the value is not read back from
    // the client.
    return Done(QStringLiteral("set"),
                {{QStringLiteral("property"), name}, {QStringLiteral("value"), value}});
}

// The size is checked before anything is read: a document beyond the frame limit could not be
// sent, and reading it whole would not fit in memory either.
// "-" is standard input, read in pieces up to the frame limit: its size is not known before.
// Read through the C library, which takes the end of a pipe as the end of the input on every
// system (Windows reports a pipe whose writer is gone as an error to lower layers).
QByteArray TrelHostRequests::ReadStandardInput() {
    ReadStandardInputAsBytes();
    QByteArray document;
    char piece[kInputPieceBytes];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, stdin)) > 0) {
        // Tested before appending, so the document never grows past the limit. The sum is made in
        // 64 bits: 2147483600 bytes held plus a piece of 100 is 2147483700, which is over
        // 2147483647 and is refused instead of overflowing an int. Exactly the limit is still
        // accepted. The message can only say "more than", as the rest of the input is unread.
        if (document.size() + static_cast<qint64>(got) > kFrameLimitBytes) {
            throw TrelHostFailure{
                kExitRequestFailed, kQelInvalidArgument,
                QStringLiteral("SendXML refuses the document of %1").arg(kStandardInputName),
                QStringLiteral("it is more than the frame limit of %1 bytes")
                    .arg(kFrameLimitBytes)};
        }
        document.append(piece, static_cast<int>(got));
    }
    // fread returns 0 both at the end of the input and on an error. Without this test a document
    // cut short by a read error would be returned as if it were whole.
    if (std::ferror(stdin)) {
        throw TrelHostFailure{
            kExitRequestFailed, 0,
            QStringLiteral("cannot read %1: %2").arg(kStandardInputName, qt_error_string(errno)),
            QString()};
    }
    return document;
}

// Only the exact path "-" means standard input; a file of that name can still be given as "./-".
QByteArray TrelHostRequests::ReadRequestDocument(const QString& path) {
    if (path == QLatin1String(kStandardInputPath)) {
        return ReadStandardInput();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TrelHostFailure{kExitRequestFailed, 0,
                              QStringLiteral("cannot read %1: %2").arg(path, file.errorString()),
                              QString()};
    }
    if (file.size() > kFrameLimitBytes) {
        throw TrelHostFailure{
            kExitRequestFailed, kQelInvalidArgument,
            QStringLiteral("SendXML refuses the document of %1").arg(path),
            QStringLiteral("it is %1 bytes, larger than the frame limit of %2 bytes")
                .arg(file.size())
                .arg(kFrameLimitBytes)};
    }
    return file.readAll();
}

// What SendXML needs of a document, checked in the order it reads it: some text, XML up to a
// "ZentSearchMessage" element, and a "MessageID" on that element.
QString TrelHostRequests::WhySendXmlRefuses(const QByteArray& document) {
    // Whitespace alone counts as empty here, so it gets this plain answer and not a parser error.
    if (document.trimmed().isEmpty()) {
        return QStringLiteral("the document is empty");
    }
    QXmlStreamReader reader(document);
    QString root;
    // atEnd() is also true once the reader has met an error, so malformed XML ends the loop too.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // Keeps the name of the first element only, for the messages below. The search itself goes
        // on through nested elements: in <a><ZentSearchMessage/></a> the root is a, yet the inner
        // element is the one examined.
        if (root.isEmpty()) {
            root = reader.name().toString();
        }
        if (reader.name() == kRequestRoot) {
            // value() gives an empty string for an absent attribute, so a missing MessageID and an
            // empty one get the same answer.
            if (reader.attributes().value(QStringLiteral("MessageID")).isEmpty()) {
                return QStringLiteral("its %1 element has no MessageID").arg(kRequestRoot);
            }
            // The element and its MessageID are both present, so these checks have no explanation
            // for the refusal.
            return QStringLiteral("the plug-in did not say why");
        }
    }
    // No element was reached at all, so the reader's own error and position are the best
    // description.
    if (root.isEmpty()) {
        return QStringLiteral("it is not XML: %1 (line %2, column %3)")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    }
    // Some element was read, but none with the expected name: <Request/> is reported as having the
    // root Request. XML that breaks off after its first element also ends here and is described by
    // that root, not by the parse error.
    return QStringLiteral("its root element is %1, not the expected %2")
        .arg(root.isEmpty() ? QStringLiteral("missing") : root, kRequestRoot);
}

TrelHostReport TrelHostRequests::Action(const QString& name) {
    QelRef<Trel::ISearchFuture> future;
    const QelResult made = m_Client->SendAction(name.toUtf8().constData(), future.put());
    Await(made, future, "SendAction", QStringLiteral("action %1").arg(name));
    return Done(QStringLiteral("action"), {{QStringLiteral("action"), name}});
}

TrelHostReport TrelHostRequests::Xml(const QString& file) {
    // Read before the client is asked for a request id, so an unreadable or oversized document
    // fails without using one.
    QByteArray document = ReadRequestDocument(file);
    const QString path = file == QLatin1String(kStandardInputPath) ? kStandardInputName : file;
    // The host numbers the documents it writes itself from the plug-in's own counter.
    document.replace(kRequestIdPlaceholder, QByteArray::number(m_Client->GetNextRequestId()));

    QelRef<Trel::ISearchFuture> future;
    const QelResult made = m_Client->SendXML(document.constData(),
                                             static_cast<uint32_t>(document.size()), future.put());
    // Handled ahead of AwaitResults, whose check would only say that the request was refused. The
    // document examined is the one that was sent, with the id already filled in.
    if (QelFailed(made)) {
        const QString why = WhySendXmlRefuses(document);
        throw TrelHostFailure{kExitRequestFailed, made,
                              QStringLiteral("SendXML refuses the document of %1").arg(path), why};
    }
    const auto replies = AwaitResults<Trel::ISearchClientSendXMLFuture>(
        made, future, "SendXML", QStringLiteral("the document of %1").arg(path));

    // This id comes from the future, not from the text of the document, which may hold a fixed
    // MessageID instead of the placeholder.
    TrelHostReport report = TableReport(
        kXmlTable, {{QStringLiteral("requestId"), static_cast<double>(future->GetRequestId())}});
    QelRef<IQelHostString> reply;
    // The number of replies is not asked for beforehand. The first code other than kQelOk, or an
    // empty reply, ends the list without a failure; if that happens at once, the report says "no
    // reply documents".
    while (replies->TakeReply(reply.put()) == kQelOk && reply) {
        // The number is worked out before the row is added: with no rows yet the first reply is 1.
        report.rows.append({static_cast<double>(report.rows.size() + 1), HostStringText(reply)});
    }
    return report;
}

TrelHostReport TrelHostRequests::Done(const QString& command,
                                      QList<QPair<QString, QJsonValue>> fields) {
    TrelHostReport report;
    report.command = command;
    report.fields = std::move(fields);
    // Added after the caller's fields, so for "set" the order is property, value, status. No table
    // is filled in.
    report.fields.append({QStringLiteral("status"), QStringLiteral("done")});
    return report;
}

} // namespace TrelHost
