/*
 * Checks and tokenizes a narrow subset of XML in place: names, values and texts are spans into the
 * caller's bytes, which must outlive the reader. IsPlain drives the same Read as a later pass with
 * Next, so a document it accepted gives that pass the same tokens without a failure. Read looks at
 * the next byte and hands over to the tag or text reader; these share the cursor, the stack of
 * open names and the attributes of the latest start tag. References are checked during the scan
 * but resolved only when a value or text is asked for.
 */
#include "Implementation/Orm/TrelSearch/Futures/StrictXmlReader.h"

#include <algorithm>
#include <cstring>

namespace TrelImpl {

namespace {

// The declaration the services (and QXmlStreamWriter) put first; no other one is read here.
constexpr char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr int kUtf8DeclarationBytes = sizeof kUtf8Declaration - 1;
// More attributes than any reply carries: a start tag with more is left to the Qt reader.
constexpr size_t kMaxAttributes = 64;
// "&#x10FFFF;" is the longest reference read here.
constexpr int kMaxReferenceBytes = 10;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names are ASCII without a colon, so a prefixed name such as "a:b" stops at the colon and the tag
// is refused.
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A character a document may hold, leaving out the noncharacters: whether the Qt reader takes
// those is not worth knowing, it reads them itself.
bool IsPlainChar(uint32_t c) {
    if (c < 0x20) {
        return c == 0x9 || c == 0xA || c == 0xD;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || (c >= 0xFDD0 && c <= 0xFDEF)) {
        return false;
    }
    // Catches the last two code points of each plane: 0x1FFFE and 0x1FFFF both give 0xFFFE under
    // the mask.
    return (c & 0xFFFE) != 0xFFFE;
}

// Decodes one UTF-8 sequence starting at `at` (a byte of 0x80 or more); 0 when it is not a
// shortest-form sequence of a plain character.
int Utf8SequenceLength(const unsigned char* at, const unsigned char* end, uint32_t* code) {
    const unsigned char lead = at[0];
    int length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up would pass 0x10FFFF, so none
    // of them counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - at < length) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (at[i] & 0x3F);
    }
    // The bytes E0 80 80 get this far but give 0, below the 0x800 that three bytes must reach. ED
    // A0 80 gives 0xD800, a surrogate, which IsPlainChar refuses.
    if (value < least || !IsPlainChar(value)) {
        return 0;
    }
    *code = value;
    return length;
}

// Makes no range check of its own, as ReadReference has vetted the code point. 0xE9 becomes C3 A9:
// 0xC0 | 3, then 0x80 | 0x29.
void AppendUtf8(uint32_t c, QByteArray* out) {
    if (c < 0x80) {
        out->append(static_cast<char>(c));
    } else if (c < 0x800) {
        out->append(static_cast<char>(0xC0 | (c >> 6)));
        out->append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(static_cast<char>(0xE0 | (c >> 12)));
        out->append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->append(static_cast<char>(0xF0 | (c >> 18)));
        out->append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Spans have no terminator, so the lengths must agree before the bytes are compared; "V" does not
// match "Value".
bool SpanIs(const char* at, int length, const char* name) {
    const size_t nameLength = std::strlen(name);
    return static_cast<size_t>(length) == nameLength && std::memcmp(at, name, nameLength) == 0;
}

// The reference that starts at `at` (on its '&'), up to `end`: its character and its length
// with the ';'; 0 when it is not one of the predefined entities or a plain character reference.
int ReadReference(const char* at, const char* end, uint32_t* code) {
    // The cap keeps a stray '&' from scanning the rest of the text. It also refuses long zero
    // padding: "&#x0000041;" has its ';' as the eleventh byte.
    const char* semicolon = static_cast<const char*>(std::memchr(
        at, ';', static_cast<size_t>(std::min<ptrdiff_t>(end - at, kMaxReferenceBytes))));
    if (!semicolon) {
        return 0;
    }
    const char* name = at + 1;
    const int nameLength = static_cast<int>(semicolon - name);
    static const struct {
        const char* name;
        char value;
    } kPredefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : kPredefined) {
        if (SpanIs(name, nameLength, entity.name)) {
            *code = static_cast<unsigned char>(entity.value);
            // Adds the '&' and the ';' to the name: "&lt;" is 2 + 2 = 4 bytes.
            return nameLength + 2;
        }
    }
    if (nameLength < 2 || name[0] != '#') {
        return 0;
    }
    // Only a lower-case 'x' marks hexadecimal; in "&#X41;" the 'X' is taken for a decimal digit
    // and refused.
    const bool hex = name[1] == 'x';
    const char* digit = name + (hex ? 2 : 1);
    if (digit == semicolon) {
        return 0;
    }
    uint32_t value = 0;
    for (; digit < semicolon; ++digit) {
        const char c = *digit;
        uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')) {
            // Setting bit 0x20 folds the case, so 'B' and 'b' both give 11.
            d = static_cast<uint32_t>((c | 0x20) - 'a' + 10);
        } else {
            return 0;
        }
        value = value * (hex ? 16 : 10) + d;
        // Tested after each digit, so the value is at most 0x10FFFF before the next multiplication
        // and cannot overflow 32 bits.
        if (value > 0x10FFFF) {
            return 0;
        }
    }
    // "&#0;" fails here, while "&#13;" passes: a carriage return is refused only when it stands
    // raw in the text.
    if (!IsPlainChar(value)) {
        return 0;
    }
    *code = value;
    return nameLength + 2;
}

} // namespace

bool StrictXmlReader::IsPlain(const char* xml, int length) {
    StrictXmlReader reader(xml, length);
    // The loop ends because each successful Read consumes bytes, closes an empty element or
    // reports the end of the document.
    for (;;) {
        if (!reader.Read()) {
            return false;
        }
        if (reader.m_Token == Token::EndDocument) {
            return true;
        }
    }
}

StrictXmlReader::StrictXmlReader(const char* xml, int length)
    : m_Begin(xml), m_End(xml + length), m_At(xml) {
    // Only this exact spelling is skipped. With any other declaration the cursor stays on "<?",
    // which ReadMarkup refuses.
    if (length >= kUtf8DeclarationBytes &&
        std::memcmp(xml, kUtf8Declaration, kUtf8DeclarationBytes) == 0) {
        m_At += kUtf8DeclarationBytes;
    }
}

StrictXmlReader::Token StrictXmlReader::Next() {
    // The result can be dropped because a failed Read leaves the token at None. Once the end is
    // reached, further calls give EndDocument again.
    Read();
    return m_Token;
}

bool StrictXmlReader::IsStartOf(const char* name) const {
    return m_Token == Token::Start && SpanIs(m_Name.at, m_Name.length, name);
}

// Searches from the following token on, so a repeated call leaves the start it stands on behind.
// Depth is ignored: the match may lie inside the current element or after its end.
bool StrictXmlReader::SkipToElement(const char* name) {
    for (;;) {
        const Token token = Next();
        if (token == Token::Start && SpanIs(m_Name.at, m_Name.length, name)) {
            return true;
        }
        if (token == Token::EndDocument || token == Token::None) {
            return false;
        }
    }
}

QString StrictXmlReader::Attribute(const char* name) const {
    // m_Attrs is cleared only by the next start tag, so after a text or end token this still
    // answers for the latest start.
    for (const Attr& attr : m_Attrs) {
        if (SpanIs(attr.name.at, attr.name.length, name)) {
            QByteArray value;
            AppendResolved(attr.value.at, attr.value.at + attr.value.length, &value);
            return QString::fromUtf8(value);
        }
    }
    return QString();
}

// Joins the text tokens up to the first tag. ReadStartTag keeps child elements out of only three
// names; in other elements the text stops at the first child, with the reader on that child's
// start.
QByteArray StrictXmlReader::ElementText() {
    QByteArray text;
    for (;;) {
        switch (Next()) {
        case Token::Text:
            AppendResolved(m_Text.at, m_Text.at + m_Text.length, &text);
            break;
        case Token::Start: // not in a plain document
        case Token::End:
        case Token::EndDocument:
        case Token::None:
            return text;
        }
    }
}

bool StrictXmlReader::Read() {
    // Set before anything can fail, so each early return of false leaves None for the loops over
    // Next to stop at.
    m_Token = Token::None;
    // Delivers the end that "<x/>" implies, so callers see a Start and an End just as for
    // "<x></x>". m_Name still holds the right name, as nothing was read in between.
    if (m_EmptyElement) {
        m_EmptyElement = false;
        m_Open.pop_back();
        m_Token = Token::End;
        return true;
    }
    // Outside the root element only whitespace may stand.
    if (m_Open.empty()) {
        SkipSpace();
        if (m_At == m_End) {
            // An empty or all-whitespace document has no root element and is not plain.
            if (!m_RootSeen) {
                return false;
            }
            m_Token = Token::EndDocument;
            return true;
        }
        // Refuses a second root element, and text before or after the root.
        if (m_RootSeen || *m_At != '<') {
            return false;
        }
        return ReadMarkup();
    }
    // The bytes ran out while an element was still open.
    if (m_At == m_End) {
        return false;
    }
    return *m_At == '<' ? ReadMarkup() : ReadText();
}

bool StrictXmlReader::ReadMarkup() {
    if (m_End - m_At < 2) {
        return false;
    }
    const char next = m_At[1];
    if (next == '/') {
        return ReadEndTag();
    }
    // Turns away comments, CDATA, a DTD and processing instructions by their second byte alone.
    if (next == '!' || next == '?') {
        return false;
    }
    return ReadStartTag();
}

bool StrictXmlReader::ReadStartTag() {
    ++m_At;
    // The new name is not pushed yet, so the top of the stack is the parent: "<V><b/></V>" is
    // refused here.
    if (!m_Open.empty()) {
        const Span& parent = m_Open.back();
        if (SpanIs(parent.at, parent.length, "V") || SpanIs(parent.at, parent.length, "Bin") ||
            SpanIs(parent.at, parent.length, "ErrorDescription")) {
            return false;
        }
    }
    if (!ReadName(&m_Name)) {
        return false;
    }
    m_Attrs.clear();
    for (;;) {
        // Remembered to tell whether whitespace came before the next attribute. In a="1"b="2" the
        // cursor has not moved when 'b' is reached, so the tag is refused.
        const char* before = m_At;
        SkipSpace();
        if (m_At == m_End) {
            return false;
        }
        if (*m_At == '>') {
            ++m_At;
            break;
        }
        if (*m_At == '/') {
            if (m_End - m_At < 2 || m_At[1] != '>') {
                return false;
            }
            m_At += 2;
            m_EmptyElement = true;
            break;
        }
        if (m_At == before || m_Attrs.size() == kMaxAttributes || !ReadAttribute()) {
            return false;
        }
    }
    // An empty element is pushed as well; Read pops it when it delivers the implied end.
    m_Open.push_back(m_Name);
    m_RootSeen = true;
    m_Token = Token::Start;
    return true;
}

bool StrictXmlReader::ReadAttribute() {
    Attr attr{};
    if (!ReadName(&attr.name)) {
        return false;
    }
    // "xmlns" and the other reserved names bring namespaces and such: the Qt reader's to read.
    if (attr.name.length >= 3 && (attr.name.at[0] | 0x20) == 'x' &&
        (attr.name.at[1] | 0x20) == 'm' && (attr.name.at[2] | 0x20) == 'l') {
        return false;
    }
    // Repeated attribute names make a document malformed. The scan stays short because
    // ReadStartTag caps the list.
    for (const Attr& other : m_Attrs) {
        if (other.name.length == attr.name.length &&
            std::memcmp(other.name.at, attr.name.at, static_cast<size_t>(attr.name.length)) == 0) {
            return false;
        }
    }
    SkipSpace();
    if (m_At == m_End || *m_At != '=') {
        return false;
    }
    ++m_At;
    SkipSpace();
    if (m_At == m_End || (*m_At != '"' && *m_At != '\'')) {
        return false;
    }
    const char quote = *m_At++;
    const char* close =
        static_cast<const char*>(std::memchr(m_At, quote, static_cast<size_t>(m_End - m_At)));
    if (!close || !CheckRun(m_At, close, true)) {
        return false;
    }
    // The span leaves out the quotes and keeps references as written: "x&amp;y" is stored as 7
    // bytes, and Attribute resolves it later.
    attr.value = Span{m_At, static_cast<int>(close - m_At)};
    m_At = close + 1;
    m_Attrs.push_back(attr);
    return true;
}

bool StrictXmlReader::ReadEndTag() {
    // Reached when a document begins with an end tag; m_Open.back() below needs an entry.
    if (m_Open.empty()) {
        return false;
    }
    m_At += 2;
    Span name{nullptr, 0};
    if (!ReadName(&name)) {
        return false;
    }
    SkipSpace();
    if (m_At == m_End || *m_At != '>') {
        return false;
    }
    ++m_At;
    // Comparing with the innermost open name enforces nesting: "<a><b></a>" fails because 'b' is
    // on top.
    const Span& open = m_Open.back();
    if (open.length != name.length ||
        std::memcmp(open.at, name.at, static_cast<size_t>(name.length)) != 0) {
        return false;
    }
    m_Open.pop_back();
    m_Name = name;
    m_Token = Token::End;
    return true;
}

bool StrictXmlReader::ReadText() {
    // Text is read only inside an open element, so a '<' must follow. Whitespace between elements
    // becomes a Text token too.
    const char* close =
        static_cast<const char*>(std::memchr(m_At, '<', static_cast<size_t>(m_End - m_At)));
    if (!close || !CheckRun(m_At, close, false)) {
        return false;
    }
    m_Text = Span{m_At, static_cast<int>(close - m_At)};
    m_At = close;
    m_Token = Token::Text;
    return true;
}

bool StrictXmlReader::ReadName(Span* name) {
    const char* start = m_At;
    if (m_At == m_End || !IsNameStart(*m_At)) {
        return false;
    }
    ++m_At;
    while (m_At != m_End && IsNameChar(*m_At)) {
        ++m_At;
    }
    *name = Span{start, static_cast<int>(m_At - start)};
    return true;
}

void StrictXmlReader::SkipSpace() {
    while (m_At != m_End && IsSpace(*m_At)) {
        ++m_At;
    }
}

// A carriage return would be turned into a line feed by the reader, and whitespace in an
// attribute value into a space: documents that hold either raw are left to it.
bool StrictXmlReader::CheckRun(const char* from, const char* to, bool attribute) {
    const auto* at = reinterpret_cast<const unsigned char*>(from);
    const auto* end = reinterpret_cast<const unsigned char*>(to);
    while (at != end) {
        const unsigned char c = *at;
        if (c >= 0x80) {
            uint32_t code = 0;
            // Bounded by the run, so a sequence cut short by the closing quote or '<' is refused.
            const int length = Utf8SequenceLength(at, end, &code);
            if (length == 0) {
                return false;
            }
            at += length;
            continue;
        }
        if (c < 0x20) {
            if (attribute || (c != '\t' && c != '\n')) {
                return false;
            }
        } else if (c == '&') {
            uint32_t code = 0;
            const int length = ReadReference(reinterpret_cast<const char*>(at), to, &code);
            if (length == 0) {
                return false;
            }
            at += length;
            continue;
        } else if (c == '<' || (c == ']' && end - at >= 3 && at[1] == ']' && at[2] == '>')) {
            // The "]]>" test covers attribute values too, although XML allows it there; such a
            // document goes to the Qt reader.
            return false; // "<" in an attribute value, or "]]>" in a text
        }
        ++at;
    }
    return true;
}

// Copies the stretches between references and resolves each reference once. As the output is not
// scanned again, "&amp;lt;" becomes "&lt;" and not "<".
void StrictXmlReader::AppendResolved(const char* from, const char* to, QByteArray* out) {
    const char* at = from;
    for (;;) {
        const char* amp =
            static_cast<const char*>(std::memchr(at, '&', static_cast<size_t>(to - at)));
        if (!amp) {
            out->append(at, static_cast<int>(to - at));
            return;
        }
        out->append(at, static_cast<int>(amp - at));
        uint32_t code = 0;
        const int length = ReadReference(amp, to, &code);
        if (length == 0) { // not in a plain document
            out->append('&');
            at = amp + 1;
            continue;
        }
        at = amp + length;
        AppendUtf8(code, out);
    }
}

} // namespace TrelImpl
