#include "StandIns/Services/ReplyDocument.h"

namespace TrelService {

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

namespace {

// XML 1.0 allows no other control characters, no lone surrogates and neither U+FFFE nor
// U+FFFF, even as references; request texts and parse errors quoted in a reply may hold them.
QString OnlyXmlCharacters(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c).append(text.at(++i));
            continue;
        }
        const ushort u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD ||
                             (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF);
        kept.append(allowed ? c : QChar(QChar::ReplacementCharacter));
    }
    return kept;
}

} // namespace

QByteArray XmlText(const QString& text) {
    return OnlyXmlCharacters(text).toHtmlEscaped().toUtf8();
}

QByteArray ReplyDocument(const QString& messageId, const QString& action, const QByteArray& body) {
    QByteArray document;
    document.reserve(int(sizeof kXmlDeclaration) + 80 + body.size());
    document.append(kXmlDeclaration);
    document.append("<ZentSearchReply MessageID=\"").append(XmlText(messageId));
    document.append("\"><Result Action=\"").append(XmlText(action)).append("\">");
    document.append(body);
    document.append("</Result></ZentSearchReply>");
    return document;
}

QByteArray ReplyDocument(qint32 messageId, const QString& action, const QByteArray& body) {
    return ReplyDocument(QString::number(messageId), action, body);
}

QByteArray ErrorReply(qint32 messageId, const QString& description) {
    const QByteArray body = "<ErrorDescription>" + XmlText(description) + "</ErrorDescription>";
    return ReplyDocument(messageId, QStringLiteral("Error"), body);
}

} // namespace TrelService
