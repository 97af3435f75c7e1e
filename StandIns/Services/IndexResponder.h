#pragma once

#include "StandIns/Services/ProjectIndex.h"
#include "StandIns/Services/QueryStream.h"
#include "StandIns/Services/RequestDocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace TrelService {

// What the index answers to one request.
struct IndexAnswer {
    QList<QByteArray> documents;       // replies to write at once, in order
    std::optional<QueryStream> stream; // a query's pages, written as the connection has room
    bool cancelsStream = false;        // first stop the stream running under the request's id
};

// The index mode: answers every action from the project's bins and the properties that were
// set. One instance serves all connections, since properties belong to the service.
class IndexResponder {
public:
    // kind: 1 matches clip names, 2 transcripts by sound, 3 both (as the request's flags say).
    IndexResponder(int kind, const QString& projectRoot);

    IndexAnswer Answer(qint32 frameId, const RequestDocument& request);

private:
    using Handler = IndexAnswer (IndexResponder::*)(qint32, const RequestDocument&);
    static const QHash<QString, Handler>& Handlers();

    IndexAnswer Query(qint32 id, const RequestDocument& request);
    IndexAnswer GetStats(qint32 id, const RequestDocument& request);
    IndexAnswer SetProperty(qint32 id, const RequestDocument& request);
    IndexAnswer GetProperty(qint32 id, const RequestDocument& request);
    IndexAnswer SetHostBins(qint32 id, const RequestDocument& request);
    IndexAnswer Cancel(qint32 id, const RequestDocument& request);

    static QString EnvelopeProblem(qint32 frameId, const RequestDocument& request);
    void RefreshIndex();

    int m_Kind;
    QHash<QString, QStringList> m_Properties; // "Host" and "HostBins" come from SetHostBins
    ProjectIndex m_Index;
};

} // namespace TrelService
