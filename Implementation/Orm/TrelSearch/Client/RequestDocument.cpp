/*
 * Builds a request as UTF-8 bytes in one growing buffer, strictly front to back. m_Bytes.size() is
 * the room available and m_Size the part written: each append gets a pointer from Grow, writes
 * through it and then stores the new end in m_Size. The constructor leaves the root's start tag
 * open, and the first element or Finish completes it. Text that cannot be written only sets
 * m_Failed; appending goes on, and Finish alone turns the failure into a null result.
 */
#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <cstring>
#include <utility>

namespace TrelImpl {

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr char kRootName[] = "ZentSearchMessage";
constexpr char kMessageIdOpen[] = "<ZentSearchMessage MessageID=\"";
// This and the two indexer fragments begin with the quote that closes the attribute value before
// them; the constructor writes the quote after the last value.
constexpr char kActionOpen[] = "\" Action=\"";
constexpr char kBinIndexerName[] = "\" IndexerName=\"ZentBinIndexer";
constexpr char kPhoneticIndexerName[] = "\" IndexerName=\"ZentPhoneticIndexer";

// A request without payload fits, envelope and all, in this many bytes.
constexpr int kFirstAllocation = 160;
// The most bytes one UTF-16 unit becomes: "&quot;" (a character of three UTF-8 bytes takes
// one unit, one of four takes two).
constexpr int kMostBytesPerUnit = 6;

// N counts the terminating zero, which is not copied. The result is the new end of the output; the
// caller must have reserved the room.
template <int N> char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// One ASCII character, escaped as QXmlStreamWriter escapes it. A control character that XML
// cannot hold is left out and marks the document failed, as it makes that writer fail.
char* PutAscii(char* out, char c, bool attribute, bool* failed) {
    switch (c) {
    case '<':
        return Put(out, "&lt;");
    case '>':
        return Put(out, "&gt;");
    case '&':
        return Put(out, "&amp;");
    case '"':
        return Put(out, "&quot;");
    // Inside an attribute a parser would turn raw tabs and line breaks into spaces, so they are
    // written as references there and as they are in element text.
    case '\t':
        return attribute ? Put(out, "&#9;") : (*out = c, out + 1);
    case '\n':
        return attribute ? Put(out, "&#10;") : (*out = c, out + 1);
    case '\r':
        return attribute ? Put(out, "&#13;") : (*out = c, out + 1);
    default:
        if (static_cast<unsigned char>(c) < 0x20) {
            *failed = true;
            return out;
        }
        *out = c;
        return out + 1;
    }
}

// The decimal digits of `value` with a leading "-" for negative values, as QString::number.
char* PutNumber(char* out, int32_t value) {
    // Negating as unsigned also covers the smallest value: -2147483648 gives the magnitude
    // 2147483648, which a signed 32-bit integer cannot hold. Its ten digits are the most the array
    // below must take.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char digits[10];
    int count = 0;
    // The body runs at least once, so 0 is written as "0". Digits come out lowest first (305 gives
    // 5, 0, 3) and the second loop reverses them.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The scan goes on after a non-ASCII byte because the caller needs the full length in both cases.
// `text` must be zero-terminated and not null.
bool IsAscii(const char* text, size_t* length) {
    size_t i = 0;
    bool ascii = true;
    for (; text[i] != '\0'; ++i) {
        ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
    }
    *length = i;
    return ascii;
}

} // namespace

RequestDocument::RequestDocument(int32_t indexerKind, const char* action, uint32_t requestId)
    : m_Bytes(kFirstAllocation, Qt::Uninitialized) {
    // The 11 covers a minus sign and ten digits, the longest number PutNumber writes.
    char* out =
        Grow(int(sizeof kDeclaration + sizeof kMessageIdOpen) + 11 + int(sizeof kActionOpen));
    out = Put(out, kDeclaration);
    out = Put(out, kMessageIdOpen);
    // The id is written as a signed number, so 4294967295 appears as -1.
    out = PutNumber(out, static_cast<int32_t>(requestId));
    out = Put(out, kActionOpen);
    // The end must be stored before the action is appended, since AppendUtf8Text starts writing at
    // m_Size.
    m_Size = static_cast<int>(out - m_Bytes.data());
    AppendUtf8Text(action ? action : "", true);
    // The search service serves one index and takes no indexer name.
    if (indexerKind == kIndexerBin) {
        m_Size =
            static_cast<int>(Put(Grow(sizeof kBinIndexerName), kBinIndexerName) - m_Bytes.data());
    } else if (indexerKind == kIndexerPhonetic) {
        m_Size = static_cast<int>(Put(Grow(sizeof kPhoneticIndexerName), kPhoneticIndexerName) -
                                  m_Bytes.data());
    }
    *Grow(1) = '"';
    // Grow only provides room and leaves m_Size alone, so the quote has to be counted here. The
    // tag's closing bracket is left to OpenElement or Finish.
    ++m_Size;
}

// The returned pointer holds only until the next Grow, which may move the buffer. With 150 of 160
// bytes used and 30 more wanted, the buffer becomes 320 bytes, the larger of 180 and 320.
char* RequestDocument::Grow(int bytes) {
    if (m_Bytes.size() - m_Size < bytes) {
        // Doubles at least, so a document of many elements is copied only a few times.
        m_Bytes.resize(qMax(m_Size + bytes, 2 * m_Bytes.size()));
    }
    return m_Bytes.data() + m_Size;
}

void RequestDocument::OpenElement(const char* name, int nameLength) {
    // Three extra bytes: the bracket that may still be owed to the root's start tag, and the two
    // around this name.
    char* out = Grow(nameLength + 3);
    if (m_StartTagOpen) {
        *out++ = '>';
        m_StartTagOpen = false;
    }
    *out++ = '<';
    std::memcpy(out, name, static_cast<size_t>(nameLength));
    out += nameLength;
    *out++ = '>';
    m_Size = static_cast<int>(out - m_Bytes.data());
}

void RequestDocument::CloseElement(const char* name, int nameLength) {
    char* out = Grow(nameLength + 3);
    out = Put(out, "</");
    std::memcpy(out, name, static_cast<size_t>(nameLength));
    out += nameLength;
    *out++ = '>';
    m_Size = static_cast<int>(out - m_Bytes.data());
}

void RequestDocument::AppendText(const QChar* text, int length, bool attribute) {
    // Reserving the worst case once lets the loop write without further checks: 10 units reserve
    // 60 bytes, and m_Size afterwards counts only those used.
    char* out = Grow(length * kMostBytesPerUnit);
    for (int i = 0; i < length; ++i) {
        // The branches follow the UTF-8 lengths: U+00E9 becomes the two bytes C3 A9, and the pair
        // D83D DE00 (U+1F600) the four bytes F0 9F 98 80. The surrogate pair must be tested before
        // the lone surrogate, or every pair would fail the document.
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out = PutAscii(out, static_cast<char>(c), attribute, &m_Failed);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < length && text[i + 1].isLowSurrogate()) {
            // The increment consumes the low half too; otherwise the next round would meet it
            // alone and fail the document.
            const char32_t code = QChar::surrogateToUcs4(c, text[++i].unicode());
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c) || c >= 0xFFFE) {
            // A lone surrogate has no UTF-8 form; U+FFFE and U+FFFF are no XML characters.
            m_Failed = true;
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    m_Size = static_cast<int>(out - m_Bytes.data());
}

void RequestDocument::AppendUtf8Text(const char* text, bool attribute) {
    size_t length = 0;
    // Pure ASCII is escaped directly from the caller's bytes, without building a QString; both
    // paths escape through PutAscii.
    if (!IsAscii(text, &length)) {
        // Anything beyond ASCII is decoded first, so a malformed sequence is replaced as the
        // decoder replaces it.
        const QString decoded = QString::fromUtf8(text, static_cast<int>(length));
        AppendText(decoded.constData(), decoded.size(), attribute);
        return;
    }
    char* out = Grow(static_cast<int>(length) * kMostBytesPerUnit);
    for (size_t i = 0; i < length; ++i) {
        out = PutAscii(out, text[i], attribute, &m_Failed);
    }
    m_Size = static_cast<int>(out - m_Bytes.data());
}

RequestDocument& RequestDocument::Element(const QString& name, const QString& text) {
    // Kept in a local because the opening and the closing tag both read the name through its
    // pointer. An empty text still gets both tags.
    const QByteArray utf8Name = name.toUtf8();
    OpenElement(utf8Name.constData(), utf8Name.size());
    AppendText(text.constData(), text.size(), false);
    CloseElement(utf8Name.constData(), utf8Name.size());
    return *this;
}

RequestDocument& RequestDocument::Element(const char* name, const QString& text) {
    const int nameLength = static_cast<int>(std::strlen(name));
    OpenElement(name, nameLength);
    AppendText(text.constData(), text.size(), false);
    CloseElement(name, nameLength);
    return *this;
}

RequestDocument& RequestDocument::Utf8Element(const char* name, const char* text) {
    const int nameLength = static_cast<int>(std::strlen(name));
    OpenElement(name, nameLength);
    AppendUtf8Text(text, false);
    CloseElement(name, nameLength);
    return *this;
}

// Call it once: the buffer is moved out, while m_Size keeps its old value.
QByteArray RequestDocument::Finish() {
    // Without any payload element the root's start tag is still open, so it is closed as an empty
    // element instead of getting an end tag.
    if (m_StartTagOpen) {
        m_Size = static_cast<int>(Put(Grow(2), "/>") - m_Bytes.data());
    } else {
        CloseElement(kRootName, int(sizeof kRootName) - 1);
    }
    if (m_Failed) {
        return QByteArray();
    }
    // Cuts off the spare room Grow left, whose bytes were never written.
    m_Bytes.resize(m_Size);
    return std::move(m_Bytes);
}

// The action is plain ASCII letters, so m_Failed cannot be set and the result is never null.
QByteArray RequestDocument::Cancel(int32_t indexerKind, uint32_t requestId) {
    return RequestDocument(indexerKind, "Cancel", requestId).Finish();
}

} // namespace TrelImpl
