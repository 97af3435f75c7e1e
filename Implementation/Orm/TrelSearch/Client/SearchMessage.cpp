#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"

#include <QtEndian>

namespace TrelImpl {

namespace {

// Leading labels of every local server name, a build setting.
constexpr const char* kServerDomain = TREL_SERVER_DOMAIN;
// Replaces them for one run of a host and the services it starts, which inherit it: Windows
// has one namespace of named pipes per machine, so a test or a tool run that wants services of
// its own needs names of its own there. Hosts that do not set it see the names they rely on.
constexpr const char* kServerDomainVariable = "TREL_SERVER_DOMAIN";
constexpr int kMostServerDomainLength = 64;

// Labels of letters, digits, '-' and '_' joined by dots: nothing that leaves TMPDIR or the pipe
// namespace, or that a peer could read otherwise.
bool IsServerDomain(const QByteArray& text) {
    if (text.isEmpty() || text.size() > kMostServerDomainLength || text.startsWith('.') ||
        text.endsWith('.') || text.contains("..")) {
        return false;
    }
    for (const char c : text) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

QString ServerDomain() {
    const QByteArray chosen = qgetenv(kServerDomainVariable);
    return QString::fromLatin1(IsServerDomain(chosen) ? chosen.constData() : kServerDomain);
}

} // namespace

QString IndexerProcessName(int32_t kind) {
    switch (kind) {
    case kIndexerBin:
        return QStringLiteral("ZentBinIndexer");
    case kIndexerPhonetic:
        return QStringLiteral("ZentPhoneticIndexer");
    case kIndexerSearch:
        return QStringLiteral("ZentSearch");
    default:
        return QString();
    }
}

QString IndexerServerName(int32_t kind) {
    QString label;
    switch (kind) {
    case kIndexerBin:
        label = QStringLiteral("localbin");
        break;
    case kIndexerPhonetic:
        label = QStringLiteral("localphonetic");
        break;
    case kIndexerSearch:
        label = QStringLiteral("localsearch");
        break;
    default:
        return QString();
    }
    return ServerDomain() + QLatin1Char('.') + label;
}

void StartSearchMessage(int32_t indexerKind, const char* action, int32_t messageId,
                        QXmlStreamWriter& writer) {
    // The services compare documents byte for byte in places, so no whitespace is added.
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("ZentSearchMessage"));
    writer.writeAttribute(QStringLiteral("MessageID"), QString::number(messageId));
    writer.writeAttribute(QStringLiteral("Action"), QString::fromUtf8(action));
    // The search service serves one index and takes no indexer name.
    if (indexerKind == kIndexerBin || indexerKind == kIndexerPhonetic) {
        writer.writeAttribute(QStringLiteral("IndexerName"), IndexerProcessName(indexerKind));
    }
}

QByteArray BuildEmptySearchMessage(int32_t indexerKind, const char* action, int32_t messageId) {
    return RequestDocument(indexerKind, action, static_cast<uint32_t>(messageId)).Finish();
}

QByteArray BuildCancelDocument(int32_t indexerKind, int32_t requestId) {
    return RequestDocument::Cancel(indexerKind, static_cast<uint32_t>(requestId));
}

QByteArray FrameHeader(int32_t messageId, int32_t length) {
    QByteArray header(kFrameHeaderSize, Qt::Uninitialized);
    qToBigEndian<qint32>(messageId, header.data());
    qToBigEndian<qint32>(length, header.data() + 4);
    return header;
}

void ReadFrameHeader(const char* bytes, int32_t* messageId, int32_t* length) {
    *messageId = qFromBigEndian<qint32>(bytes);
    *length = qFromBigEndian<qint32>(bytes + 4);
}

} // namespace TrelImpl
