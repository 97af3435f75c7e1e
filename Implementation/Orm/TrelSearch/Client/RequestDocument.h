#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace TrelImpl {

// One request document: the envelope ("ZentSearchMessage" with its id, action and, for the bin
// and phonetic indexers, the indexer name), the payload elements in the order they are added,
// and the closing tag of the root. The client writes every request with it and the worker its
// own "Cancel", so both send the same bytes for the same request.
//
// Every request has the same fixed shape, so the bytes are written straight into the document
// instead of through an XML writer: the declaration, the root with its attributes, then one
// element per payload text, each text escaped and encoded as UTF-8 exactly as QXmlStreamWriter
// does it ("<", ">", "&" and the double quote everywhere; tab, line feed and carriage return as
// character references inside attribute values). A text QXmlStreamWriter would refuse makes the
// whole document fail: a lone UTF-16 surrogate, a control character other than those three, or
// U+FFFE and U+FFFF.
class RequestDocument {
public:
    RequestDocument(int32_t indexerKind, const char* action, uint32_t requestId);
    Q_DISABLE_COPY(RequestDocument)

    // Adds a payload element holding `text`. The name is written as it stands: names are the
    // protocol's own, never a host's text.
    RequestDocument& Element(const QString& name, const QString& text);
    RequestDocument& Element(const char* name, const QString& text);
    // The same for a text in UTF-8 (a host's zero-terminated text), read as QString::fromUtf8
    // reads it.
    RequestDocument& Utf8Element(const char* name, const char* text);
    // Closes the root and hands out the document; nothing may be added afterwards. A document
    // whose text could not be written (a lone UTF-16 surrogate) comes out null: what an XML
    // writer would make of it is not what was asked for and must not be sent.
    QByteArray Finish();

    // A "Cancel" without payload, under the id of the request it stops.
    static QByteArray Cancel(int32_t indexerKind, uint32_t requestId);

private:
    void OpenElement(const char* name, int nameLength);
    void CloseElement(const char* name, int nameLength);
    // Appends `text` escaped; `attribute` also escapes the whitespace that an attribute value
    // would otherwise lose to normalisation.
    void AppendText(const QChar* text, int length, bool attribute);
    void AppendUtf8Text(const char* text, bool attribute);
    // Room for `bytes` more bytes at the end; returns where they start.
    char* Grow(int bytes);

    QByteArray m_Bytes;
    int m_Size = 0;
    // The root's start tag still waits for its ">" (no payload element yet).
    bool m_StartTagOpen = true;
    bool m_Failed = false;
};

} // namespace TrelImpl
