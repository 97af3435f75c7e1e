#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>

#include <cstdint>
#include <memory>
#include <optional>

namespace TrelImpl {

// The "Action" of a reply's "Result" element, as the typed futures tell them apart.
enum class ReplyAction { Missing, Error, Completed, PartialResult, MessageReceived, Other };

// The action an "Action" attribute's text names.
ReplyAction ActionOf(const QStringRef& action);
inline ReplyAction ActionOf(const QString& action) {
    return ActionOf(QStringRef(&action));
}

// Reads one reply document straight from the caller's bytes. A large reply is pulled through a
// QBuffer, so it is decoded piece by piece instead of being converted to UTF-16 whole first
// (which would cost about twice the reply's size in extra memory); a small one is handed to the
// reader whole, which is cheaper than a device.
//
// Building a QXmlStreamReader costs more than reading a small reply with it, so each thread keeps
// one and reuses it: a ReplyReader borrows it for its lifetime and hands it back cleared (a
// second reader alive at once on the same thread is made and freed as usual). clear() keeps a
// DTD's entities and the namespaces of unclosed elements, so the reader of a reply that may
// have left either, or of a large reply, is freed instead of kept. The usual UTF-8
// declaration is not handed to the reader (it reads UTF-8 without one): reading it costs a codec
// lookup by name under a lock that all threads of the process share.
//
// One reader serves one pass over the reply: the worker reads the envelope with it and hands it,
// standing on the "Result" element, to the future, whose payload reader goes on from there.
class ReplyReader {
public:
    // Reads up to the zero terminator, but never more than `length` bytes: a reply without a
    // terminator must not make us read past its buffer.
    ReplyReader(const char* xml, uint32_t length);
    ~ReplyReader();
    Q_DISABLE_COPY(ReplyReader)

    QXmlStreamReader& Xml() { return *m_Reader; }
    bool AtEnd() const { return m_Reader->atEnd(); }

    // The document as the caller handed it (declaration and all), for a future that keeps it.
    const char* Document() const { return m_Document; }
    uint32_t DocumentLength() const { return m_DocumentLength; }

    // A reply of no bytes at all (a frame of length 0): it has no envelope, and is never taken
    // for a broken one.
    bool IsEmpty() const { return m_Bytes.isEmpty() && m_NulOffset < 0; }
    // Reads on to the end of the document (or to the first fault), so that IsUnreadable judges
    // the whole reply rather than the part read so far.
    void ReadToEnd();
    // The reader stopped at a fault: the document is not well-formed, not valid UTF-8, ends
    // before it is whole, or holds a NUL byte with more after it. Whoever acts on a reply asks
    // this, so the worker and the typed futures agree on which replies can be read.
    bool IsUnreadable() const;
    // The error description of an unreadable reply: what the reader reported, and where.
    QByteArray UnreadableText() const;

    // Moves on to the next "ZentSearchReply" and then its "Result"; false when none is left.
    bool NextResult();
    // The first step of NextResult on a new reader: moves to the first "ZentSearchReply".
    // `isDocumentElement` tells whether it is the document's outermost element, so that no
    // element before it (a "Result" of its own, say) was passed over.
    bool EnterEnvelope(bool* isDocumentElement);
    // The "Action" attribute of the element the reader stands on.
    ReplyAction Action() const;

private:
    const char* m_Document;
    uint32_t m_DocumentLength;
    QByteArray m_Bytes;
    // Where the text ends at a NUL byte that more than NUL bytes follow; -1 when it does not.
    int m_NulOffset = -1;
    std::optional<QBuffer> m_Buffer; // large replies only
    std::unique_ptr<QXmlStreamReader> m_Reader;
};

} // namespace TrelImpl
