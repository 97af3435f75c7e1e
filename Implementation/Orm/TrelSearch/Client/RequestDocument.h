#pragma once

#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace TrelImpl {

// One request document: the envelope ("ZentSearchMessage" with its id, action and, for the bin
// and phonetic indexers, the indexer name), the payload elements in the order they are added,
// and the closing tag of the root. The client writes every request with it and the worker its
// own "Cancel", so both send the same bytes for the same request.
class RequestDocument {
public:
    RequestDocument(int32_t indexerKind, const char* action, uint32_t requestId);
    Q_DISABLE_COPY(RequestDocument)

    // Adds a payload element holding `text`.
    RequestDocument& Element(const QString& name, const QString& text);
    // Closes the root and hands out the document; nothing may be added afterwards. A document
    // whose text could not be written (a lone UTF-16 surrogate) comes out null: what the writer
    // made of it is not what was asked for and must not be sent.
    QByteArray Finish();

    // A "Cancel" without payload, under the id of the request it stops.
    static QByteArray Cancel(int32_t indexerKind, uint32_t requestId);

private:
    QByteArray m_Bytes;
    RequestWriter m_Writer;
};

} // namespace TrelImpl
