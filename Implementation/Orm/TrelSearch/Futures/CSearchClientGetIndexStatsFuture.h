#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchTypedFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"

#include <QString>
#include <QVector>

#include <cstdint>

class QXmlStreamReader;

namespace TrelImpl {

// The statistics of one bin.
struct BinStatsRecord {
    QString binName;
    uint32_t numAudio = 0;
    uint32_t numIndexed = 0;
};

// The future of an index statistics request: one record per "Bin" of the completed reply.
//
// Threads: SetReplyXML runs on the worker thread before completion is signalled and alone
// writes m_BinStats; hosts read it only once the future is complete, which the completion
// signal orders. The bin names handed out point into m_BinStats and stay valid while the
// future lives.
class CSearchClientGetIndexStatsFuture
    : public CSearchTypedFuture<CSearchClientGetIndexStatsFuture,
                                Trel::ISearchClientGetIndexStatsFuture> {
public:
    using CSearchTypedFuture::CSearchTypedFuture;

    // Trel::ISearchClientGetIndexStatsFuture
    QelResult GetBinCount(uint32_t* count) override;
    QelResult GetBinStats(uint32_t index, const char16_t** binName, uint32_t* numAudio,
                          uint32_t* numIndexed) override;

    // Trel::ISearchClientSetXMLFutureCompletor
    QelResult SetReplyXML(const char* xml, uint32_t length) override;

    // The payload reader, from the "Result" the worker's reading of the envelope stands on.
    QelResult ContinueReply(ReplyReader& reply, ReplyAction action) override;
    bool ContinueStrictReply(StrictXmlReader& reply, ReplyAction action,
                             QelResult* result) override;

private:
    void ReadBins(QXmlStreamReader& reader);

    QVector<BinStatsRecord> m_BinStats;
};

QelResult CreateGetIndexStatsFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                    void** out);

} // namespace TrelImpl
