#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

namespace TrelImpl {

RequestDocument::RequestDocument(int32_t indexerKind, const char* action, uint32_t requestId)
    : m_Writer(&m_Bytes) {
    StartSearchMessage(indexerKind, action, static_cast<int32_t>(requestId), m_Writer.Xml());
}

RequestDocument& RequestDocument::Element(const QString& name, const QString& text) {
    m_Writer.Xml().writeTextElement(name, text);
    return *this;
}

QByteArray RequestDocument::Finish() {
    m_Writer.Xml().writeEndElement();
    m_Writer.Finish();
    return m_Writer.Failed() ? QByteArray() : m_Bytes;
}

QByteArray RequestDocument::Cancel(int32_t indexerKind, uint32_t requestId) {
    return RequestDocument(indexerKind, "Cancel", requestId).Finish();
}

} // namespace TrelImpl
