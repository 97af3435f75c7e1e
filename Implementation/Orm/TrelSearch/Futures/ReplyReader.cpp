#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"

#include "Platform/TrelSearchSupport.h"

#include <QThreadStorage>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace TrelImpl {

namespace {

// Up to this size a reply is decoded whole; beyond it, through a QBuffer in pieces.
constexpr int kWholeReplyBytes = 16 * 1024;
// Readers in use at once on one thread: the worker's envelope reader and a future's.
constexpr size_t kSpareReaders = 4;

using SpareReaders = std::vector<std::unique_ptr<QXmlStreamReader>>;

// Readers of this thread that no ReplyReader holds. Each thread has its own, so no lock. Qt
// frees them when the thread ends, and the main thread's with Qt itself: a C++ thread_local
// would free the main thread's at process exit after Qt's own teardown (on Windows, from the
// C++ runtime's DLL detach), and destroying a Qt object then hangs the exit.
QThreadStorage<SpareReaders*> g_SpareReaders;

SpareReaders& ThisThreadsSpareReaders() {
    if (!g_SpareReaders.hasLocalData()) {
        g_SpareReaders.setLocalData(new SpareReaders);
    }
    return *g_SpareReaders.localData();
}

std::unique_ptr<QXmlStreamReader> BorrowReader() {
    SpareReaders& spare = ThisThreadsSpareReaders();
    if (spare.empty()) {
        return std::make_unique<QXmlStreamReader>();
    }
    std::unique_ptr<QXmlStreamReader> reader = std::move(spare.back());
    spare.pop_back();
    return reader;
}

// memchr rather than qstrnlen: the reply can be tens of megabytes, and qstrnlen walks it a byte
// at a time.
int BoundedLength(const char* xml, uint32_t length) {
    const size_t bound = std::min<size_t>(length, INT_MAX);
    const void* terminator = std::memchr(xml, '\0', bound);
    return static_cast<int>(terminator ? static_cast<const char*>(terminator) - xml : bound);
}

} // namespace

ReplyReader::ReplyReader(const char* xml, uint32_t length)
    : m_Bytes(QByteArray::fromRawData(xml, BoundedLength(xml, length))), m_Reader(BorrowReader()) {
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
    // and no bytes of this reply.
    m_Reader->clear();
    SpareReaders& spare = ThisThreadsSpareReaders();
    if (spare.size() < kSpareReaders) {
        spare.push_back(std::move(m_Reader));
    }
}

bool ReplyReader::NextResult() {
    return SkipToElement(QStringLiteral("ZentSearchReply"), *m_Reader) &&
           SkipToElement(QStringLiteral("Result"), *m_Reader);
}

ReplyAction ReplyReader::Action() const {
    const QXmlStreamAttributes attributes = m_Reader->attributes();
    const QStringRef action = attributes.value(QLatin1String("Action"));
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
    return ReplyAction::Other;
}

} // namespace TrelImpl
