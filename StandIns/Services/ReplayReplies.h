#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace TrelService {

// The replies of the replay mode, prepared once: each document is cut around its message id,
// so answering a request costs one number formatting and a few appends.
class ReplayReplies {
public:
    // The file holds one or more reply documents, each starting with its XML declaration.
    // A document's id goes where it says "{id}", else in place of its first MessageID value.
    bool Load(const QString& path, QString* problem);

    // Appends one frame per document, each under the request's id.
    void AppendReplies(QByteArray& out, qint32 id) const;

private:
    struct Halves {
        QByteArray before;
        QByteArray after;
        bool takesId = false;
    };

    static Halves Cut(const QByteArray& document);

    QList<Halves> m_Documents;
};

} // namespace TrelService
