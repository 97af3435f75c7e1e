#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace TrelImpl {

// A small pull reader for the replies the services write: elements, attributes, text, the five
// predefined entities and character references, in UTF-8, with at most the usual UTF-8
// declaration in front. It reads straight from the caller's bytes without converting them, so a
// reply costs a fraction of what QXmlStreamReader costs.
//
// It understands only that plain form. Whatever else a document holds (a DTD, any other entity
// reference, CDATA, a comment, a processing instruction, another declaration, namespaces, raw
// carriage returns or whitespace in attribute values, a NUL, bytes that are not UTF-8, an element
// inside one whose text is read) makes IsPlain false, and the reply is read by the Qt reader
// instead, which then gives the same results, codes and error texts it always gave. IsPlain reads
// the whole document first, so a caller acts on nothing before it knows the document is plain and
// well-formed: a pass over a plain document cannot fail.
//
// The text of "V", "Bin" and "ErrorDescription" is what the futures read, and the Qt reader
// reports an element inside any of them as an error; such a document is not plain.
class StrictXmlReader {
public:
    enum class Token { None, Start, End, Text, EndDocument };

    // Whether `xml` (without a terminator) is a plain, whole, well-formed document.
    static bool IsPlain(const char* xml, int length);

    // Reads a document that IsPlain accepted.
    StrictXmlReader(const char* xml, int length);

    Token Next();
    Token Current() const { return m_Token; }
    bool AtEnd() const { return m_Token == Token::EndDocument; }
    bool IsStartOf(const char* name) const;
    // As SkipToElement does with the Qt reader: on to the next start of `name`; false at the end.
    bool SkipToElement(const char* name);
    // The value of attribute `name` of the start the reader stands on, references resolved; an
    // empty text when it has none.
    QString Attribute(const char* name) const;
    // The text of the element the reader stands on a start of, up to its end (which the reader
    // then stands on), references resolved.
    QByteArray ElementText();

    const char* Document() const { return m_Begin; }
    int DocumentLength() const { return static_cast<int>(m_End - m_Begin); }

private:
    struct Span {
        const char* at;
        int length;
    };
    struct Attr {
        Span name;
        Span value;
    };

    // One token on from m_At; false when the document is not plain (only while checking).
    bool Read();
    bool ReadMarkup();
    bool ReadStartTag();
    bool ReadEndTag();
    bool ReadText();
    bool ReadName(Span* name);
    bool ReadAttribute();
    void SkipSpace();
    // Checks the text or attribute value in [from, to): references, characters and UTF-8.
    static bool CheckRun(const char* from, const char* to, bool attribute);
    static void AppendResolved(const char* from, const char* to, QByteArray* out);

    const char* m_Begin;
    const char* m_End;
    const char* m_At;
    Token m_Token = Token::None;
    bool m_RootSeen = false;
    Span m_Name{nullptr, 0};
    Span m_Text{nullptr, 0};
    bool m_EmptyElement = false; // the start just read was "<x/>": its end comes next
    std::vector<Attr> m_Attrs;
    std::vector<Span> m_Open;
};

} // namespace TrelImpl
