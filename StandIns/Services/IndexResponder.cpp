#include "StandIns/Services/IndexResponder.h"

#include "StandIns/Services/ReplyDocument.h"

namespace TrelService {

namespace {

const QString kCompleted = QStringLiteral("ActionCompleted");
const QString kProjectRoot = QStringLiteral("ProjRoot");

constexpr int kBinIndexer = 1;
constexpr int kPhoneticIndexer = 2;

IndexAnswer Reply(const QByteArray& document) {
    IndexAnswer answer;
    answer.documents.append(document);
    return answer;
}

IndexAnswer Error(qint32 id, const QString& description) {
    return Reply(ErrorReply(id, description));
}

bool FlagSet(const RequestDocument& request, const QString& name) {
    return request.HasChild(name) && request.ChildText(name).trimmed() != QLatin1String("0");
}

} // namespace

IndexResponder::IndexResponder(int kind, const QString& projectRoot)
    : m_Kind(kind), m_DefaultRoot(projectRoot) {}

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

IndexAnswer IndexResponder::Answer(qint32 frameId, const RequestDocument& request,
                                   ConnectionProject& project) {
    const QString problem = EnvelopeProblem(frameId, request);
    if (!problem.isEmpty()) {
        return Error(frameId, problem);
    }
    const Handler handler = Handlers().value(request.Action());
    if (!handler) {
        return Error(frameId, QStringLiteral("Unknown action \"%1\"").arg(request.Action()));
    }
    return (this->*handler)(frameId, request, project);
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

QString IndexResponder::ProjectRoot(const ConnectionProject& project) const {
    return project.rootSet ? project.root : m_DefaultRoot;
}

void IndexResponder::StoreProperty(const QString& name, const QString& value,
                                   ConnectionProject& project) {
    if (name == kProjectRoot) {
        project.rootSet = true;
        project.root = value;
        return;
    }
    m_Properties.insert(name, {value});
}

void IndexResponder::RefreshIndex(ConnectionProject& project) const {
    project.index.Refresh(ProjectRoot(project));
}

// The bin and phonetic indexers each search the one field they index whatever the flags say;
// the search service searches the fields the flags ask for, both when none is set.
IndexAnswer IndexResponder::Query(qint32 id, const RequestDocument& request,
                                  ConnectionProject& project) {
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
    RefreshIndex(project);
    IndexAnswer answer;
    answer.stream.emplace(id, project.index.Find(request.ChildText(QStringLiteral("Mob")).trimmed(),
                                                 byName, byTranscript));
    return answer;
}

IndexAnswer IndexResponder::GetStats(qint32 id, const RequestDocument&,
                                     ConnectionProject& project) {
    RefreshIndex(project);
    QByteArray body;
    for (const BinCounts& bin : project.index.Bins()) {
        body.append(QStringLiteral("<Bin NumAudio=\"%1\" NumIndexed=\"%2\">")
                        .arg(bin.numAudio)
                        .arg(bin.numIndexed)
                        .toUtf8());
        body.append(XmlText(bin.bin)).append("</Bin>");
    }
    return Reply(ReplyDocument(id, kCompleted, body));
}

// "Property" / "V" pairs in order; a "Property" without its "V" is set to the empty text.
IndexAnswer IndexResponder::SetProperty(qint32 id, const RequestDocument& request,
                                        ConnectionProject& project) {
    QString name;
    bool named = false;
    for (const RequestDocument::Child& child : request.Children()) {
        if (child.name == QLatin1String("Property")) {
            if (named) {
                StoreProperty(name, QString(), project);
            }
            name = child.text;
            named = true;
        } else if (child.name == QLatin1String("V") && named) {
            StoreProperty(name, child.text, project);
            named = false;
        }
    }
    if (named) {
        StoreProperty(name, QString(), project);
    }
    return Reply(ReplyDocument(id, kCompleted));
}

IndexAnswer IndexResponder::GetProperty(qint32 id, const RequestDocument& request,
                                        ConnectionProject& project) {
    if (!request.HasChild(QStringLiteral("Property"))) {
        return Error(id, QStringLiteral("GetProperty has no Property element"));
    }
    QByteArray body;
    const QString name = request.ChildText(QStringLiteral("Property"));
    QStringList values = m_Properties.value(name);
    if (name == kProjectRoot) {
        const QString root = ProjectRoot(project);
        values = project.rootSet || !root.isEmpty() ? QStringList{root} : QStringList{};
    }
    for (const QString& value : values) {
        body.append("<V>").append(XmlText(value)).append("</V>");
    }
    return Reply(ReplyDocument(id, kCompleted, body));
}

IndexAnswer IndexResponder::SetHostBins(qint32 id, const RequestDocument& request,
                                        ConnectionProject&) {
    m_Properties.insert(QStringLiteral("Host"), {request.ChildText(QStringLiteral("Host"))});
    m_Properties.insert(QStringLiteral("HostBins"), request.ChildTexts(QStringLiteral("Bin")));
    return Reply(ReplyDocument(id, kCompleted));
}

// A "Cancel" under a running query's id stops that query; one under an id of its own has
// nothing to stop. Either way the "Cancel" itself is completed.
IndexAnswer IndexResponder::Cancel(qint32 id, const RequestDocument&, ConnectionProject&) {
    IndexAnswer answer = Reply(ReplyDocument(id, kCompleted));
    answer.cancelsStream = true;
    return answer;
}

} // namespace TrelService
