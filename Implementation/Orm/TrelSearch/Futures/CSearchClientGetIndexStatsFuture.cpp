/*
 * Turns a search reply into one record per "Bin" and gives the records to hosts once the future is
 * complete. SetReplyXML looks for the first "Result" itself, while ContinueReply and
 * ContinueStrictReply start from a reader that already stands on it. From there the action
 * decides: an error sets a failed code, a completed reply appends its bins and then sets kQelOk,
 * and other actions change neither. No lock is taken around m_BinStats, so the records have to be
 * in before completion is signalled.
 */
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"

#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Platform/TrelSearchSupport.h"
#include "Qel/QelCaught.h"

#include <QXmlStreamReader>

namespace TrelImpl {

namespace {

// The counts are signed decimal on the wire; a negative count is kept bit for bit.
uint32_t SignedOrZero(const QStringRef& text) {
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    // "-1" becomes 4294967295, while empty text, stray characters or a number above 2147483647
    // fail to parse and count as 0.
    return ok ? static_cast<uint32_t>(value) : 0;
}

uint32_t SignedOrZero(const QString& text) {
    // The QStringRef borrows the text only until this call returns, so a temporary argument lives
    // long enough.
    return SignedOrZero(QStringRef(&text));
}

// The attributes are read before the text: reading the text moves the reader past them.
BinStatsRecord ReadBin(QXmlStreamReader& reader) {
    BinStatsRecord record;
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        record.numAudio = SignedOrZero(attributes.value(QLatin1String("NumAudio")));
        record.numIndexed = SignedOrZero(attributes.value(QLatin1String("NumIndexed")));
    }
    record.binName = reader.readElementText();
    return record;
}

BinStatsRecord ReadBin(StrictXmlReader& reader) {
    BinStatsRecord record;
    record.numAudio = SignedOrZero(reader.Attribute("NumAudio"));
    record.numIndexed = SignedOrZero(reader.Attribute("NumIndexed"));
    record.binName = QString::fromUtf8(reader.ElementText());
    return record;
}

} // namespace

QelResult CSearchClientGetIndexStatsFuture::GetBinCount(uint32_t* count) try {
    return CountWhenComplete(count, static_cast<size_t>(m_BinStats.size()));
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClientGetIndexStatsFuture::GetBinStats(uint32_t index, const char16_t** binName,
                                                        uint32_t* numAudio,
                                                        uint32_t* numIndexed) try {
    // With 3 bins, indexes 0 to 2 pass and 3 gives kQelInvalidArgument; with none, every index is
    // refused.
    const QelResult readable =
        CheckEntryWhenComplete(index, static_cast<size_t>(m_BinStats.size()));
    if (QelFailed(readable)) {
        return readable;
    }
    const BinStatsRecord& record = m_BinStats.at(static_cast<int>(index));
    // Each output is optional, so a host may ask for the counts alone.
    if (binName) {
        *binName = reinterpret_cast<const char16_t*>(record.binName.utf16());
    }
    if (numAudio) {
        *numAudio = record.numAudio;
    }
    if (numIndexed) {
        *numIndexed = record.numIndexed;
    }
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

// Only the "Result" element is looked for, not the envelope around it.
QelResult CSearchClientGetIndexStatsFuture::SetReplyXML(const char* xml, uint32_t length) try {
    if (!xml) {
        return kQelInvalidArgument;
    }
    QelResult plain = kQelOk;
    // True means the reply was dealt with here, also when it holds no "Result"; then the answer is
    // kQelOk and the result code stays as it was.
    if (ReadPlain(
            xml, length, [](StrictXmlReader& reader) { return reader.SkipToElement("Result"); },
            &plain)) {
        return plain;
    }
    ReplyReader reply(xml, length);
    if (!SkipToElement(QStringLiteral("Result"), reply.Xml())) {
        return RefuseUnreadable(reply);
    }
    return ContinueReply(reply, reply.Action());
} catch (...) {
    return QelCaughtResult();
}

// A reply handed over by the worker stands on the "Result" of an envelope that is the document
// element, which is the first "Result" of the document, as SetReplyXML finds it.
QelResult CSearchClientGetIndexStatsFuture::ContinueReply(ReplyReader& reply, ReplyAction action) {
    switch (action) {
    case ReplyAction::Error:
        SetResultCode(static_cast<uint32_t>(kQelFailed));
        break;
    case ReplyAction::Completed:
        // The bins go in before the code is set, and the scan runs to the end of the document, so
        // a "Bin" after this "Result" is taken too.
        ReadBins(reply.Xml());
        SetResultCode(kQelOk);
        break;
    case ReplyAction::Missing:
    case ReplyAction::PartialResult:
    case ReplyAction::MessageReceived:
    case ReplyAction::Other:
        break;
    }
    // A document that breaks off is noticed here at the latest: kQelFailed then replaces the
    // kQelOk set above.
    return RefuseUnreadable(reply);
}

bool CSearchClientGetIndexStatsFuture::ContinueStrictReply(StrictXmlReader& reply,
                                                           ReplyAction action, QelResult* result) {
    if (action == ReplyAction::Error) {
        SetResultCode(static_cast<uint32_t>(kQelFailed));
    } else if (action == ReplyAction::Completed) {
        while (!reply.AtEnd()) {
            if (reply.Next() == StrictXmlReader::Token::Start && reply.IsStartOf("Bin")) {
                m_BinStats.push_back(ReadBin(reply));
            }
        }
        SetResultCode(kQelOk);
    }
    *result = kQelOk;
    // False would make SetReplyXML read the same reply again through ReplyReader and append its
    // bins twice.
    return true;
}

void CSearchClientGetIndexStatsFuture::ReadBins(QXmlStreamReader& reader) {
    // atEnd is also true after a parse error, so a broken document ends the loop; the caller
    // reports the error through RefuseUnreadable.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String("Bin")) {
            m_BinStats.push_back(ReadBin(reader));
        }
    }
}

QelResult CreateGetIndexStatsFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                    void** out) {
    return CSearchClientGetIndexStatsFuture::Create(host, outer, iid, out);
}

} // namespace TrelImpl
