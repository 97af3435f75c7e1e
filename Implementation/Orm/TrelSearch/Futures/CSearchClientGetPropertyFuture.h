#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchTypedFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"

#include <QList>
#include <QString>

#include <cstdint>

class QXmlStreamReader;

namespace TrelImpl {

// The future of a property request: the values of the completed reply, readable while the
// request is still pending.
//
// Threads: SetReplyXML (through AddValue) appends on the worker thread while hosts read;
// m_Values and m_PropertyName are guarded by m_Mutex. No host call is made while it is held.
class CSearchClientGetPropertyFuture
    : public CSearchTypedFuture<CSearchClientGetPropertyFuture,
                                Trel::ISearchClientGetPropertyFuture> {
public:
    using CSearchTypedFuture::CSearchTypedFuture;

    // Trel::ISearchClientGetPropertyFuture
    QelResult GetValueCount(uint32_t* count) override;
    QelResult GetValue(IQelHostString** value, int32_t index) override;
    QelResult GetPropertyName(IQelHostString** name) override;

    // The payload reader, from the "Result" the worker's reading of the envelope stands on.
    QelResult ContinueReply(ReplyReader& reply, ReplyAction action) override;
    bool ContinueStrictReply(StrictXmlReader& reply, ReplyAction action,
                             QelResult* result) override;

    // The property asked for, as UTF-8; set once, before the request is queued.
    void SetPropertyName(const char* name);
    // Appends one value, as UTF-8.
    void AddValue(const char* text);

private:
    void ReadValues(QXmlStreamReader& reader);

    QString m_PropertyName;  // guarded by m_Mutex
    QList<QString> m_Values; // guarded by m_Mutex
};

QelResult CreateGetPropertyFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                  void** out);

} // namespace TrelImpl
