#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"

#include "Implementation/Orm/TrelSearch/Futures/HostStringHandOut.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Platform/TrelSearchSupport.h"
#include "Qel/QelCreateInstance.h"

#include <QXmlStreamReader>

namespace TrelImpl {

namespace {

// Every result the search parser makes is a bin path.
constexpr uint16_t kBinPathResultKind = 1;

uint64_t UnsignedOrZero(const QStringRef& text) {
    bool ok = false;
    const uint64_t value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

uint64_t ColumnIdOf(const QXmlStreamReader& reader) {
    const QXmlStreamAttributes attributes = reader.attributes();
    return UnsignedOrZero(attributes.value(QLatin1String("cid")));
}

bool StandsOn(const QXmlStreamReader& reader, QLatin1String name) {
    return reader.isStartElement() && reader.name() == name;
}

} // namespace

CSearchClientFindMobFuture::CSearchClientFindMobFuture(IQelUnknown* outer) : CQelUnknown(outer) {}

QelResult CSearchClientFindMobFuture::InitializeInstance(IQelUnknown* host) {
    return KeepHostUnknown(host);
}

QelResult CSearchClientFindMobFuture::InternalQueryInterface(const QelUID& iid, void** out) {
    return QueryTypedFuture(*this, static_cast<Trel::ISearchClientFindMobFuture*>(this),
                            Trel::IID_ISearchClientFindMobFuture,
                            static_cast<Trel::ISearchClientSetXMLFutureCompletor*>(this), iid, out);
}

QelResult CSearchClientFindMobFuture::GetResultCount(uint32_t* count) {
    return CountWhenComplete(count, static_cast<size_t>(m_Results.size()));
}

QelResult CSearchClientFindMobFuture::GetResult(uint32_t index, uint16_t* kind,
                                                IQelHostString** value) {
    const QelResult readable = CheckHostThenCompletion();
    if (QelFailed(readable)) {
        return readable;
    }
    if (index >= static_cast<uint32_t>(m_Results.size())) {
        return kQelInvalidArgument;
    }
    const FindMobResult& result = m_Results.at(static_cast<int>(index));
    QelResult handedOut = kQelOk;
    if (value) {
        handedOut = HostStringHandOut::HandOutText(HostUnknown(), result.value, value);
        if (QelFailed(handedOut)) {
            return handedOut;
        }
    }
    if (kind) {
        *kind = result.kind;
    }
    return handedOut;
}

QelResult CSearchClientFindMobFuture::GetQuery(IQelHostString** query) {
    if (!HostUnknown()) {
        return kQelNoHostUnknown;
    }
    if (!query) {
        return kQelInvalidArgument;
    }
    QByteArray text;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        text = m_Query.toUtf8();
    }
    return HostStringHandOut::HandOutText(HostUnknown(), text, query);
}

void CSearchClientFindMobFuture::SetQuery(const char* text) {
    const QString query = QString::fromUtf8(text);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Query = query;
}

QelResult CSearchClientFindMobFuture::SetReplyXML(const char* xml, uint32_t length) {
    if (!xml) {
        return kQelInvalidArgument;
    }
    ReplyReader reply(xml, length);
    // The binpath column id carries over from one reply of the request to the next.
    ReadResultPasses(reply, true, [this](QXmlStreamReader& reader) { ScanColumnsAndRows(reader); });
    return kQelOk;
}

// Columns may come before the rows or, in a later reply of the same request, not at all: the
// binpath column id stays in force across replies.
void CSearchClientFindMobFuture::ScanColumnsAndRows(QXmlStreamReader& reader) {
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("Col")) {
            NoteColumn(reader);
        }
        if (m_BinPathColumnId != 0) {
            ScanRows(reader);
        }
    }
}

void CSearchClientFindMobFuture::NoteColumn(QXmlStreamReader& reader) {
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.value(QLatin1String("Type")) == QLatin1String("binpath")) {
        m_BinPathColumnId = UnsignedOrZero(attributes.value(QLatin1String("id")));
    }
}

// From the current or next "Mob" on, every "V" of the binpath column is a result; a "V" that
// comes before any "Mob" is never looked at.
void CSearchClientFindMobFuture::ScanRows(QXmlStreamReader& reader) {
    while (StandsOn(reader, QLatin1String("Mob")) || SkipToElement(QStringLiteral("Mob"), reader)) {
        while (SkipToElement(QStringLiteral("V"), reader)) {
            TakeValue(reader);
        }
    }
}

// The attributes are let go before the text is read: a copy still held when the reader moves on
// would make it copy its attribute table for every row.
void CSearchClientFindMobFuture::TakeValue(QXmlStreamReader& reader) {
    if (ColumnIdOf(reader) != m_BinPathColumnId) {
        return;
    }
    const QString text = reader.readElementText();
    if (text.isEmpty()) {
        return;
    }
    // The conversion allocates for the longest possible encoding. An exact copy is kept rather
    // than the conversion shrunk in place: shrinking leaves a hole beside every result that the
    // allocator does not hand out again, which costs as much memory as the results themselves.
    const QByteArray utf8 = text.toUtf8();
    m_Results.push_back(
        FindMobResult{kBinPathResultKind, QByteArray(utf8.constData(), utf8.size())});
}

QelResult CreateFindMobFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                              void** out) {
    return QelCreateInstance<CSearchClientFindMobFuture>(host, outer, iid, out);
}

} // namespace TrelImpl
