#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchTypedFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/FindMobResultStore.h"
#include "Interfaces/ISearchClientFindMobFuture.h"

#include <QString>

#include <cstdint>

class QXmlStreamReader;

namespace TrelImpl {

class ReplyReader;

// The future of a bin and script search: collects the binpath values of every row of every
// reply to the request.
//
// Threads: SetReplyXML runs on the worker thread before completion is signalled, and alone
// writes m_BinPathColumnId and m_Results; hosts read m_Results only once the future is
// complete, which the completion signal orders. m_Query is set once before the request is
// queued and guarded by m_Mutex.
class CSearchClientFindMobFuture
    : public CSearchTypedFuture<CSearchClientFindMobFuture, Trel::ISearchClientFindMobFuture> {
public:
    using CSearchTypedFuture::CSearchTypedFuture;

    // Trel::ISearchClientFindMobFuture
    QelResult GetResultCount(uint32_t* count) override;
    QelResult GetResult(uint32_t index, uint16_t* kind, IQelHostString** value) override;
    QelResult GetQuery(IQelHostString** query) override;

    // The payload reader, from the "Result" the worker's reading of the envelope stands on.
    QelResult ContinueReply(ReplyReader& reply, ReplyAction action) override;
    bool ContinueStrictReply(StrictXmlReader& reply, ReplyAction action,
                             QelResult* result) override;

    // The query text, as UTF-8; set once, before the request is queued.
    void SetQuery(const char* text);

private:
    void ScanColumnsAndRows(QXmlStreamReader& reader);
    void NoteColumn(QXmlStreamReader& reader);
    void ScanRows(QXmlStreamReader& reader);
    void TakeValue(QXmlStreamReader& reader);
    // The same passes over a plain reply.
    void ScanColumnsAndRows(StrictXmlReader& reader);
    void ScanRows(StrictXmlReader& reader);

    uint64_t m_BinPathColumnId = 0;
    QString m_Query; // guarded by m_Mutex
    FindMobResultStore m_Results;
};

QelResult CreateFindMobFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out);

} // namespace TrelImpl
