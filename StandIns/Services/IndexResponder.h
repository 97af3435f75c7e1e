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

// The project one connection works on: the "ProjRoot" its host set and the index of that
// folder. Each connection keeps its own, so two hosts on one service never search, count or
// read back each other's project.
struct ConnectionProject {
    bool rootSet = false; // until the host sets "ProjRoot", the service's -project folder
    QString root;
    ProjectIndex index;
};

// The index mode: answers every action from the connection's project and the properties that
// were set. One instance serves all connections: properties other than the project root belong
// to the service.
class IndexResponder {
public:
    // kind: 1 matches clip names, 2 transcripts by sound, 3 both (as the request's flags say).
    // projectRoot: the folder of connections that set none.
    IndexResponder(int kind, const QString& projectRoot);

    IndexAnswer Answer(qint32 frameId, const RequestDocument& request, ConnectionProject& project);

private:
    using Handler = IndexAnswer (IndexResponder::*)(qint32, const RequestDocument&,
                                                    ConnectionProject&);
    static const QHash<QString, Handler>& Handlers();

    IndexAnswer Query(qint32 id, const RequestDocument& request, ConnectionProject& project);
    IndexAnswer GetStats(qint32 id, const RequestDocument& request, ConnectionProject& project);
    IndexAnswer SetProperty(qint32 id, const RequestDocument& request, ConnectionProject& project);
    IndexAnswer GetProperty(qint32 id, const RequestDocument& request, ConnectionProject& project);
    IndexAnswer SetHostBins(qint32 id, const RequestDocument& request, ConnectionProject& project);
    IndexAnswer Cancel(qint32 id, const RequestDocument& request, ConnectionProject& project);

    static QString EnvelopeProblem(qint32 frameId, const RequestDocument& request);
    QString ProjectRoot(const ConnectionProject& project) const;
    void StoreProperty(const QString& name, const QString& value, ConnectionProject& project);
    void RefreshIndex(ConnectionProject& project) const;

    int m_Kind;
    QString m_DefaultRoot;
    QHash<QString, QStringList> m_Properties; // "Host" and "HostBins" come from SetHostBins
};

} // namespace TrelService
