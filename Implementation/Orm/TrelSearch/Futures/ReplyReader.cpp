#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"

#include "Platform/TrelSearchSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace TrelImpl {

namespace {

// memchr rather than qstrnlen: the reply can be tens of megabytes, and qstrnlen walks it a byte
// at a time.
int BoundedLength(const char* xml, uint32_t length) {
    const size_t bound = std::min<size_t>(length, INT_MAX);
    const void* terminator = std::memchr(xml, '\0', bound);
    return static_cast<int>(terminator ? static_cast<const char*>(terminator) - xml : bound);
}

} // namespace

ReplyReader::ReplyReader(const char* xml, uint32_t length)
    : m_Bytes(QByteArray::fromRawData(xml, BoundedLength(xml, length))), m_Buffer(&m_Bytes),
      m_Reader() {
    m_Buffer.open(QIODevice::ReadOnly);
    m_Reader.setDevice(&m_Buffer);
}

bool ReplyReader::NextResult() {
    return SkipToElement(QStringLiteral("ZentSearchReply"), m_Reader) &&
           SkipToElement(QStringLiteral("Result"), m_Reader);
}

ReplyAction ReplyReader::Action() const {
    const QXmlStreamAttributes attributes = m_Reader.attributes();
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
