#include "StandIns/Services/RequestDocument.h"

#include <QXmlStreamReader>

namespace TrelService {

namespace {

const QString kRootName = QStringLiteral("ZentSearchMessage");

bool MoveToRoot(QXmlStreamReader& reader) {
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            return true;
        }
    }
    return false;
}

} // namespace

RequestDocument RequestDocument::Parse(const QByteArray& bytes) {
    RequestDocument request;
    QXmlStreamReader reader(bytes);
    if (!MoveToRoot(reader)) {
        request.m_Problem = reader.hasError() ? reader.errorString()
                                              : QStringLiteral("the document has no root element");
        return request;
    }
    if (reader.name() != kRootName) {
        request.m_Problem =
            QStringLiteral("the root element is %1, not %2").arg(reader.name(), kRootName);
        return request;
    }
    const QXmlStreamAttributes attributes = reader.attributes();
    request.m_HasMessageId = attributes.hasAttribute(QStringLiteral("MessageID"));
    request.m_MessageId = attributes.value(QStringLiteral("MessageID")).toString();
    request.m_Action = attributes.value(QStringLiteral("Action")).toString();
    while (reader.readNextStartElement()) {
        Child child;
        child.name = reader.name().toString();
        child.text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        request.m_Children.append(child);
    }
    // Reading on to the end also catches anything malformed after the root.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (reader.hasError()) {
        request.m_Problem = reader.errorString();
    }
    return request;
}

QString RequestDocument::ChildText(const QString& name) const {
    for (const Child& child : m_Children) {
        if (child.name == name) {
            return child.text;
        }
    }
    return {};
}

QStringList RequestDocument::ChildTexts(const QString& name) const {
    QStringList texts;
    for (const Child& child : m_Children) {
        if (child.name == name) {
            texts.append(child.text);
        }
    }
    return texts;
}

bool RequestDocument::HasChild(const QString& name) const {
    for (const Child& child : m_Children) {
        if (child.name == name) {
            return true;
        }
    }
    return false;
}

} // namespace TrelService
