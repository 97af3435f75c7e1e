#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Client/ServerDomain.h"

#include <QtEndian>

namespace TrelImpl {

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
    WriteFrameHeader(messageId, length, header.data());
    return header;
}

void WriteFrameHeader(int32_t messageId, int32_t length, char* bytes) {
    qToBigEndian<qint32>(messageId, bytes);
    qToBigEndian<qint32>(length, bytes + 4);
}

void ReadFrameHeader(const char* bytes, int32_t* messageId, int32_t* length) {
    *messageId = qFromBigEndian<qint32>(bytes);
    *length = qFromBigEndian<qint32>(bytes + 4);
}

} // namespace TrelImpl
