#include "StandIns/Services/ReplayReplies.h"

#include "StandIns/Services/FrameFormat.h"

#include <QFile>

#include <cstdio>

namespace TrelService {

namespace {

const QByteArray kDeclarationStart = QByteArrayLiteral("<?xml");
const QByteArray kIdPlaceholder = QByteArrayLiteral("{id}");
const QByteArray kMessageIdAttribute = QByteArrayLiteral("MessageID=\"");

QList<QByteArray> SplitDocuments(const QByteArray& text) {
    QList<QByteArray> documents;
    int start = 0;
    while (start < text.size()) {
        int next = text.indexOf(kDeclarationStart, start + 1);
        if (next < 0) {
            next = text.size();
        }
        const QByteArray document = text.mid(start, next - start).trimmed();
        if (!document.isEmpty()) {
            documents.append(document);
        }
        start = next;
    }
    return documents;
}

} // namespace

bool ReplayReplies::Load(const QString& path, QString* problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read the replies %1: %2").arg(path, file.errorString());
        return false;
    }
    for (const QByteArray& document : SplitDocuments(file.readAll())) {
        m_Documents.append(Cut(document));
    }
    if (m_Documents.isEmpty()) {
        *problem = QStringLiteral("the replies %1 hold no document").arg(path);
        return false;
    }
    return true;
}

ReplayReplies::Halves ReplayReplies::Cut(const QByteArray& document) {
    Halves halves;
    int idStart = document.indexOf(kIdPlaceholder);
    int idEnd = idStart + kIdPlaceholder.size();
    if (idStart < 0) {
        idStart = document.indexOf(kMessageIdAttribute);
        if (idStart >= 0) {
            idStart += kMessageIdAttribute.size();
            idEnd = document.indexOf('"', idStart);
        }
    }
    if (idStart < 0 || idEnd < 0) {
        halves.before = document;
        return halves;
    }
    halves.before = document.left(idStart);
    halves.after = document.mid(idEnd);
    halves.takesId = true;
    return halves;
}

void ReplayReplies::AppendReplies(QByteArray& out, qint32 id) const {
    char digits[16];
    const int digitCount = std::snprintf(digits, sizeof digits, "%d", int(id));
    for (const Halves& halves : m_Documents) {
        const int idBytes = halves.takesId ? digitCount : 0;
        AppendFrameHeader(out, id, halves.before.size() + idBytes + halves.after.size());
        out.append(halves.before);
        out.append(digits, idBytes);
        out.append(halves.after);
    }
}

} // namespace TrelService
