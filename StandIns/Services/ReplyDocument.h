#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace TrelService {

// The declaration every reply starts with, as a stream writer writes it.
extern const char kXmlDeclaration[];

// Text made safe for XML element content and double-quoted attribute values: characters that
// XML does not allow become U+FFFD.
QByteArray XmlText(const QString& text);

// A reply document: the declaration, then
// <ZentSearchReply MessageID="id"><Result Action="action">body</Result></ZentSearchReply>.
// The body is XML already and goes in as it stands.
QByteArray ReplyDocument(const QString& messageId, const QString& action, const QByteArray& body);
QByteArray ReplyDocument(qint32 messageId, const QString& action, const QByteArray& body = {});
QByteArray ErrorReply(qint32 messageId, const QString& description);

} // namespace TrelService
