#pragma once

#include "StandIns/Services/IndexResponder.h"
#include "StandIns/Services/ReplayReplies.h"
#include "StandIns/Services/ScriptPlan.h"
#include "StandIns/Services/ServiceOptions.h"
#include "StandIns/Services/ServiceRecorder.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace TrelService {

// One stand-in indexer service: owns its local server name, accepts connections and hands
// each to a connection object of its mode (index, scripted or replay).
//
// Only one instance serves a name. The serving instance holds a lock file beside the socket
// for as long as it serves; an instance started while another serves waits in standby and
// polls the lock, so it takes over as soon as the other is gone without ever connecting to it
// (a probe connection would show up in the other's record). It never stands by for a name
// that another user's socket or lock file holds: it ends instead.
class IndexerService : public QObject {
    Q_OBJECT
public:
    IndexerService(int kind, const QString& serverName, const ServiceOptions& options,
                   QObject* parent = nullptr);
    ~IndexerService() override;

    // Loads the mode's files, opens the record and takes the name or goes into standby;
    // false with *problem set when the service cannot run.
    bool Start(QString* problem);
    // The exit code for a failed Start: 3 when the name cannot be served (another user holds
    // it, or listening failed), 2 for every other start-up fault.
    int StartFailureCode() const;

private:
    bool LoadMode(QString* problem);
    bool TakeNameOrStandBy(QString* problem);
    bool Listen(QString* problem);
    void TryTakeOver();
    bool NameAnswers() const;
    void AcceptConnections();
    void ExitNow(int code);

    const int m_Kind;
    const QString m_ServerName;
    const ServiceOptions m_Options;
    ServiceRecorder m_Recorder;
    std::unique_ptr<IndexResponder> m_Responder;
    std::optional<ScriptPlan> m_Script;
    std::optional<ReplayReplies> m_Replay;
    // Declared before the server so that the socket file is gone before the lock is freed.
    QLockFile m_NameLock;
    QLocalServer m_Server;
    QTimer m_StandbyTimer;
    bool m_NameUnavailable = false;
};

} // namespace TrelService
