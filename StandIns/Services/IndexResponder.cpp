#include "StandIns/Services/IndexResponder.h"

#include "StandIns/Services/ReplyDocument.h"

namespace TrelService {

namespace {

const QString kCompleted = QStringLiteral("ActionCompleted");
const QString kProjectRoot = QStringLiteral("ProjRoot");

constexpr int kBinIndexer = 1;
constexpr int kPhoneticIndexer = 2;

IndexAnswer Reply(QByteArray document) {
    IndexAnswer answer;
    answer.documents.append(std::move(document));
    return answer;
}

IndexAnswer Error(qint32 id, const QString& description) {
    return Reply(ErrorReply(id, description));
}

bool FlagSet(const RequestDocument& request, const QString& name) {
    return request.HasChild(name) && request.ChildText(name).trimmed() != QLatin1String("0");
}

} // namespace

IndexResponder::IndexResponder(int kind, const QString& projectRoot) : m_Kind(kind) {
    if (!projectRoot.isEmpty()) {
        m_Properties.insert(kProjectRoot, {projectRoot});
    }
}

const QHash<QString, IndexResponder::Handler>& IndexResponder::Handlers() {
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("Query"), &IndexResponder::Query},
        {QStringLiteral("GetStats"), &IndexResponder::GetStats},
        {QStringLiteral("GetStatsUpdate"), &IndexResponder::GetStats},
        {QStringLiteral("SetProperty"), &IndexResponder::SetProperty},
        {QStringLiteral("GetProperty"), &IndexResponder::GetProperty},
        {QStringLiteral("SetHostBins"), &IndexResponder::SetHostBins},
        {QStringLiteral("Cancel"), &IndexResponder::Cancel},
    };
    return handlers;
}

IndexAnswer IndexResponder::Answer(qint32 frameId, const RequestDocument& request) {
    const QString problem = EnvelopeProblem(frameId, request);
    if (!problem.isEmpty()) {
        return Error(frameId, problem);
    }
    const Handler handler = Handlers().value(request.Action());
    if (!handler) {
        return Error(frameId, QStringLiteral("Unknown action \"%1\"").arg(request.Action()));
    }
    return (this->*handler)(frameId, request);
}

QString IndexResponder::EnvelopeProblem(qint32 frameId, const RequestDocument& request) {
    if (!request.Problem().isEmpty()) {
        return QStringLiteral("Not a well-formed ZentSearchMessage: %1").arg(request.Problem());
    }
    if (!request.HasMessageId()) {
        return QStringLiteral("The request has no MessageID");
    }
    bool isNumber = false;
    const qint32 messageId = request.MessageId().toInt(&isNumber);
    if (!isNumber || messageId != frameId) {
        return QStringLiteral("MessageID \"%1\" does not match the frame id %2")
            .arg(request.MessageId())
            .arg(frameId);
    }
    if (request.Action().isEmpty()) {
        return QStringLiteral("The request has no Action");
    }
    return {};
}

void IndexResponder::RefreshIndex() {
    m_Index.Refresh(m_Properties.value(kProjectRoot).value(0));
}

// The bin and phonetic indexers each search the one field they index whatever the flags say;
// the search service searches the fields the flags ask for, both when none is set.
IndexAnswer IndexResponder::Query(qint32 id, const RequestDocument& request) {
    if (!request.HasChild(QStringLiteral("Mob"))) {
        return Error(id, QStringLiteral("The query has no Mob element"));
    }
    bool byName = m_Kind == kBinIndexer;
    bool byTranscript = m_Kind == kPhoneticIndexer;
    if (m_Kind != kBinIndexer && m_Kind != kPhoneticIndexer) {
        byName = FlagSet(request, QStringLiteral("SearchBins"));
        byTranscript = FlagSet(request, QStringLiteral("SearchScripts"));
        if (!byName && !byTranscript) {
            byName = byTranscript = true;
        }
    }
    RefreshIndex();
    IndexAnswer answer;
    answer.stream.emplace(
        id, m_Index.Find(request.ChildText(QStringLiteral("Mob")).trimmed(), byName, byTranscript));
    return answer;
}

IndexAnswer IndexResponder::GetStats(qint32 id, const RequestDocument&) {
    RefreshIndex();
    QByteArray body;
    for (const BinCounts& bin : m_Index.Bins()) {
        body.append(QStringLiteral("<Bin NumAudio=\"%1\" NumIndexed=\"%2\">")
                        .arg(bin.numAudio)
                        .arg(bin.numIndexed)
                        .toUtf8());
        body.append(XmlText(bin.bin)).append("</Bin>");
    }
    return Reply(ReplyDocument(id, kCompleted, body));
}

// "Property" / "V" pairs in order; a "Property" without its "V" is set to the empty text.
IndexAnswer IndexResponder::SetProperty(qint32 id, const RequestDocument& request) {
    QString name;
    bool named = false;
    for (const RequestDocument::Child& child : request.Children()) {
        if (child.name == QLatin1String("Property")) {
            if (named) {
                m_Properties.insert(name, {QString()});
            }
            name = child.text;
            named = true;
        } else if (child.name == QLatin1String("V") && named) {
            m_Properties.insert(name, {child.text});
            named = false;
        }
    }
    if (named) {
        m_Properties.insert(name, {QString()});
    }
    return Reply(ReplyDocument(id, kCompleted));
}

IndexAnswer IndexResponder::GetProperty(qint32 id, const RequestDocument& request) {
    if (!request.HasChild(QStringLiteral("Property"))) {
        return Error(id, QStringLiteral("GetProperty has no Property element"));
    }
    QByteArray body;
    const QStringList values = m_Properties.value(request.ChildText(QStringLiteral("Property")));
    for (const QString& value : values) {
        body.append("<V>").append(XmlText(value)).append("</V>");
    }
    return Reply(ReplyDocument(id, kCompleted, body));
}

IndexAnswer IndexResponder::SetHostBins(qint32 id, const RequestDocument& request) {
    m_Properties.insert(QStringLiteral("Host"), {request.ChildText(QStringLiteral("Host"))});
    m_Properties.insert(QStringLiteral("HostBins"), request.ChildTexts(QStringLiteral("Bin")));
    return Reply(ReplyDocument(id, kCompleted));
}

// A "Cancel" under a running query's id stops that query; one under an id of its own has
// nothing to stop. Either way the "Cancel" itself is completed.
IndexAnswer IndexResponder::Cancel(qint32 id, const RequestDocument&) {
    IndexAnswer answer = Reply(ReplyDocument(id, kCompleted));
    answer.cancelsStream = true;
    return answer;
}

} // namespace TrelService
