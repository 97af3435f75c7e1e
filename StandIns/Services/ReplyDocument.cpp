#include "StandIns/Services/ReplyDocument.h"

namespace TrelService {

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

QByteArray XmlText(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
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
