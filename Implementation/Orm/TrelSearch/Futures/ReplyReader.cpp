#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"

#include "Implementation/Orm/TrelSearch/Futures/ThreadSpareStore.h"

#include "Platform/TrelSearchSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace TrelImpl {

namespace {

// Up to this size a reply is decoded whole; beyond it, through a QBuffer in pieces.
constexpr int kWholeReplyBytes = 16 * 1024;
// The reader of each thread that no ReplyReader holds: one pass per reply needs no more than
// one.
ThreadSpareStore<std::unique_ptr<QXmlStreamReader>> g_SpareReader;

std::unique_ptr<QXmlStreamReader> BorrowReader() {
    std::unique_ptr<QXmlStreamReader>& spare = g_SpareReader.Local();
    if (!spare) {
        return std::make_unique<QXmlStreamReader>();
    }
    return std::move(spare);
}

// The declaration the services (and QXmlStreamWriter) put first. The reader reads UTF-8 when
// no declaration says otherwise, so reading the document without this one gives the same
// tokens and texts; reading it would make the reader look its codec up by name, under the lock
// of Qt's codec registry that every thread of the process shares.
constexpr char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr int kUtf8DeclarationBytes = sizeof kUtf8Declaration - 1;

bool StartsWithDeclaration(const char* xml, int length) {
    int at = 0;
    while (at < length &&
           (xml[at] == ' ' || xml[at] == '\t' || xml[at] == '\r' || xml[at] == '\n')) {
        ++at;
    }
    return length - at >= 5 && xml[at] == '<' && xml[at + 1] == '?' &&
           (xml[at + 2] | 0x20) == 'x' && (xml[at + 3] | 0x20) == 'm' &&
           (xml[at + 4] | 0x20) == 'l';
}

// Bytes to leave out at the start: the UTF-8 declaration, unless nothing follows it or what
// follows starts with another declaration: both are errors that the reader must still see.
int SkippedDeclaration(const char* xml, int length) {
    if (length <= kUtf8DeclarationBytes ||
        std::memcmp(xml, kUtf8Declaration, kUtf8DeclarationBytes) != 0 ||
        StartsWithDeclaration(xml + kUtf8DeclarationBytes, length - kUtf8DeclarationBytes)) {
        return 0;
    }
    return kUtf8DeclarationBytes;
}

// memchr rather than qstrnlen: the reply can be tens of megabytes, and qstrnlen walks it a byte
// at a time.
int BoundedLength(const char* xml, uint32_t length) {
    const size_t bound = std::min<size_t>(length, INT_MAX);
    const void* terminator = std::memchr(xml, '\0', bound);
    return static_cast<int>(terminator ? static_cast<const char*>(terminator) - xml : bound);
}

// Where a reply's text ends early at a NUL byte: one terminator (or several) at the end is how
// texts are handed over, anything else after a NUL is content the reader never sees.
int NulOffsetBeforeContent(const char* xml, uint32_t length, int textLength) {
    const size_t bound = std::min<size_t>(length, INT_MAX);
    for (size_t at = static_cast<size_t>(textLength); at < bound; ++at) {
        if (xml[at] != '\0') {
            return textLength;
        }
    }
    return -1;
}

// Whether reading these bytes can leave state in a reader that clear() keeps: the entities a
// DTD declared, the namespace declarations of elements that were not closed (a document that
// breaks off, or one read only in part), and the version and encoding of a declaration (the
// usual one is never handed to the reader), which a later document without one would report.
// A reader that read such a document would read the next one differently from a new reader,
// so it is not kept.
bool MayLeaveReaderState(const QByteArray& bytes) {
    return bytes.contains("<!DOCTYPE") || bytes.contains("xmlns") || bytes.contains("<?");
}

} // namespace

ReplyReader::ReplyReader(const char* xml, uint32_t length)
    : m_Document(xml), m_DocumentLength(length), m_Reader(BorrowReader()) {
    const int bounded = BoundedLength(xml, length);
    m_NulOffset = NulOffsetBeforeContent(xml, length, bounded);
    // Only a reply decoded whole is read without its declaration. A large one, read from a
    // device, keeps it: without it the reader reports bad UTF-8 far into the reply as a
    // premature end rather than as bad encoding, and one look-up per large reply is nothing
    // beside its parse.
    const int skipped =
        bounded <= kWholeReplyBytes + kUtf8DeclarationBytes ? SkippedDeclaration(xml, bounded) : 0;
    m_Bytes = QByteArray::fromRawData(xml + skipped, bounded - skipped);
    if (m_Bytes.size() <= kWholeReplyBytes) {
        // addData copies the bytes, so the reader never points into the caller's buffer.
        m_Reader->addData(m_Bytes);
        return;
    }
    m_Buffer.emplace(&m_Bytes);
    m_Buffer->open(QIODevice::ReadOnly);
    m_Reader->setDevice(&*m_Buffer);
}

ReplyReader::~ReplyReader() {
    // Cleared before it is kept: a reused reader starts as a new one would, holding no device
    // and no bytes of this reply. A large reply's reader is not kept at all: making one costs
    // nothing beside such a parse, and its bytes are not searched for what clear() keeps.
    m_Reader->clear();
    if (m_Buffer || MayLeaveReaderState(m_Bytes)) {
        return;
    }
    std::unique_ptr<QXmlStreamReader>& spare = g_SpareReader.Local();
    if (!spare) {
        spare = std::move(m_Reader);
    }
}

void ReplyReader::ReadToEnd() {
    while (!m_Reader->atEnd() && !m_Reader->hasError()) {
        m_Reader->readNext();
    }
}

bool ReplyReader::IsUnreadable() const {
    return !IsEmpty() && (m_Reader->hasError() || m_NulOffset >= 0);
}

QByteArray ReplyReader::UnreadableText() const {
    QByteArray text = "The reply could not be read: ";
    if (m_Reader->hasError()) {
        text += m_Reader->errorString().toUtf8() + " (line " +
                QByteArray::number(m_Reader->lineNumber()) + ", column " +
                QByteArray::number(m_Reader->columnNumber()) + ")";
        if (m_NulOffset >= 0) {
            text += "; ";
        }
    }
    if (m_NulOffset >= 0) {
        text += "it holds a NUL byte at byte " + QByteArray::number(m_NulOffset);
    }
    return text;
}

bool ReplyReader::NextResult() {
    return SkipToElement(QStringLiteral("ZentSearchReply"), *m_Reader) &&
           SkipToElement(QStringLiteral("Result"), *m_Reader);
}

bool ReplyReader::EnterEnvelope(bool* isDocumentElement) {
    *isDocumentElement = false;
    // As SkipToElement reads, stopping at the first start element to see which it is.
    for (;;) {
        const QXmlStreamReader::TokenType token = m_Reader->readNext();
        if (token == QXmlStreamReader::StartElement) {
            break;
        }
        if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid ||
            m_Reader->hasError()) {
            return false;
        }
    }
    if (m_Reader->name() == QLatin1String("ZentSearchReply")) {
        *isDocumentElement = true;
        return true;
    }
    return SkipToElement(QStringLiteral("ZentSearchReply"), *m_Reader);
}

ReplyAction ReplyReader::Action() const {
    const QXmlStreamAttributes attributes = m_Reader->attributes();
    return ActionOf(attributes.value(QLatin1String("Action")));
}

ReplyAction ActionOf(const QStringRef& action) {
    if (action.isEmpty()) {
        return ReplyAction::Missing;
    }
    if (action == QLatin1String("Error")) {
        return ReplyAction::Error;
    }
    if (action == QLatin1String("ActionCompleted")) {
        return ReplyAction::Completed;
    }
    if (action == QLatin1String("ActionPartialResult")) {
        return ReplyAction::PartialResult;
    }
    if (action == QLatin1String("MessageReceived")) {
        return ReplyAction::MessageReceived;
    }
    return ReplyAction::Other;
}

} // namespace TrelImpl
