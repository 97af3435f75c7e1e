#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"

#include "Implementation/Orm/TrelSearch/Futures/HostStringHandOut.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Platform/TrelSearchSupport.h"
#include "Qel/QelCaught.h"

#include <QXmlStreamReader>

#include <utility>

namespace TrelImpl {

namespace {

// Every result the search parser makes is a bin path.
constexpr uint16_t kBinPathResultKind = 1;

uint64_t UnsignedOrZero(const QStringRef& text) {
    bool ok = false;
    const uint64_t value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

uint64_t UnsignedOrZero(const QString& text) {
    return UnsignedOrZero(QStringRef(&text));
}

uint64_t ColumnIdOf(const QXmlStreamReader& reader) {
    const QXmlStreamAttributes attributes = reader.attributes();
    return UnsignedOrZero(attributes.value(QLatin1String("cid")));
}

bool StandsOn(const QXmlStreamReader& reader, QLatin1String name) {
    return reader.isStartElement() && reader.name() == name;
}

// The text of the element the reader stands on, as readElementText reads it, but converted to
// UTF-8 one text token at a time: a large value is never held as a second UTF-16 copy beside the
// reader's own.
QByteArray ElementTextUtf8(QXmlStreamReader& reader) {
    QByteArray text;
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += reader.text().toUtf8();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::StartElement:
            reader.raiseError(QStringLiteral("Expected character data."));
            return text;
        default: // the end of the element, or of a document that broke off
            return text;
        }
    }
}

} // namespace

QelResult CSearchClientFindMobFuture::GetResultCount(uint32_t* count) try {
    return CountWhenComplete(count, m_Results.Count());
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClientFindMobFuture::GetResult(uint32_t index, uint16_t* kind,
                                                IQelHostString** value) try {
    const QelResult readable = CheckEntryWhenComplete(index, m_Results.Count());
    if (QelFailed(readable)) {
        return readable;
    }
    QelResult handedOut = kQelOk;
    if (value) {
        handedOut = HostStringHandOut::HandOutText(HostUnknown(), m_Results.ValueAt(index), value);
        if (QelFailed(handedOut)) {
            return handedOut;
        }
    }
    if (kind) {
        *kind = m_Results.KindAt(index);
    }
    return handedOut;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClientFindMobFuture::GetQuery(IQelHostString** query) try {
    if (!HostUnknown()) {
        return kQelNoHostUnknown;
    }
    if (!query) {
        return kQelInvalidArgument;
    }
    return HandOutGuardedText(m_Query, query);
} catch (...) {
    return QelCaughtResult();
}

void CSearchClientFindMobFuture::SetQuery(const char* text) {
    StoreGuardedText(text, &m_Query);
}

QelResult CSearchClientFindMobFuture::ContinueReply(ReplyReader& reply, ReplyAction action) {
    // The binpath column id carries over from one reply of the request to the next.
    return ReadResultPasses(reply, action, true,
                            [this](QXmlStreamReader& reader) { ScanColumnsAndRows(reader); });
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
// comes before any "Mob" is never looked at. Nothing is read once the document has ended: a read
// past its end is reported as a document that broke off.
void CSearchClientFindMobFuture::ScanRows(QXmlStreamReader& reader) {
    while (StandsOn(reader, QLatin1String("Mob")) ||
           (!reader.atEnd() && SkipToElement(QStringLiteral("Mob"), reader))) {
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
    QByteArray utf8 = ElementTextUtf8(reader);
    // A value the reader broke off in is none: the request fails, with what came before it.
    if (utf8.isEmpty() || reader.hasError()) {
        return;
    }
    m_Results.Append(kBinPathResultKind, std::move(utf8));
}

bool CSearchClientFindMobFuture::ContinueStrictReply(StrictXmlReader& reply, ReplyAction action,
                                                     QelResult* result) {
    ReadStrictResultPasses(reply, action, true,
                           [this](StrictXmlReader& reader) { ScanColumnsAndRows(reader); });
    *result = kQelOk;
    return true;
}

void CSearchClientFindMobFuture::ScanColumnsAndRows(StrictXmlReader& reader) {
    while (!reader.AtEnd()) {
        if (reader.Next() != StrictXmlReader::Token::Start) {
            continue;
        }
        if (reader.IsStartOf("Col") && reader.Attribute("Type") == QLatin1String("binpath")) {
            m_BinPathColumnId = UnsignedOrZero(reader.Attribute("id"));
        }
        if (m_BinPathColumnId != 0) {
            ScanRows(reader);
        }
    }
}

void CSearchClientFindMobFuture::ScanRows(StrictXmlReader& reader) {
    while (reader.IsStartOf("Mob") || (!reader.AtEnd() && reader.SkipToElement("Mob"))) {
        while (reader.SkipToElement("V")) {
            if (UnsignedOrZero(reader.Attribute("cid")) != m_BinPathColumnId) {
                continue;
            }
            QByteArray utf8 = reader.ElementText();
            if (!utf8.isEmpty()) {
                m_Results.Append(kBinPathResultKind, std::move(utf8));
            }
        }
    }
}

QelResult CreateFindMobFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                              void** out) {
    return CSearchClientFindMobFuture::Create(host, outer, iid, out);
}

} // namespace TrelImpl
