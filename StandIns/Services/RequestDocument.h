#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace TrelService {

// One request document as the service understands it: the "ZentSearchMessage" root's
// attributes and its child elements' texts in document order.
class RequestDocument {
public:
    struct Child {
        QString name;
        QString text;
    };

    static RequestDocument Parse(const QByteArray& bytes);

    // Empty when the document is a well-formed "ZentSearchMessage"; otherwise what is wrong.
    const QString& Problem() const { return m_Problem; }
    bool HasMessageId() const { return m_HasMessageId; }
    const QString& MessageId() const { return m_MessageId; }
    // Read even from a document that breaks off later, so scripted rules can match it.
    const QString& Action() const { return m_Action; }
    const QList<Child>& Children() const { return m_Children; }
    QString ChildText(const QString& name) const;
    QStringList ChildTexts(const QString& name) const;
    bool HasChild(const QString& name) const;

private:
    QString m_Problem;
    bool m_HasMessageId = false;
    QString m_MessageId;
    QString m_Action;
    QList<Child> m_Children;
};

} // namespace TrelService
