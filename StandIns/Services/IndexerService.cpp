#include "StandIns/Services/IndexerService.h"

#include "StandIns/Services/ForeignNameHolder.h"
#include "StandIns/Services/ReplayConnection.h"
#include "StandIns/Services/ServiceConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

#include <cstdio>

namespace TrelService {

namespace {

constexpr int kStandbyPollMs = 200;
constexpr int kProbeTimeoutMs = 1000;
constexpr int kExitFlushMs = 2000;
// The exit codes a launcher tells apart: the service could not start, or another user holds
// the name it would serve under.
enum ServiceExitCode : int { kStartFaultCode = 2, kNameUnavailableCode = 3 };

QString LockPath(const QString& serverName) {
    return QDir::tempPath() + QLatin1Char('/') + serverName + QStringLiteral(".lock");
}

QString ForeignNameProblem(const QString& serverName, const QString& holder) {
    return QStringLiteral("cannot serve %1: the name is held by %2, another user")
        .arg(serverName, holder);
}

} // namespace

IndexerService::IndexerService(int kind, const QString& serverName, const ServiceOptions& options,
                               QObject* parent)
    : QObject(parent), m_Kind(kind), m_ServerName(serverName), m_Options(options),
      m_NameLock(LockPath(serverName)) {
    // A serving instance may hold the lock for days: only a dead holder makes it stale.
    m_NameLock.setStaleLockTime(0);
    m_StandbyTimer.setInterval(kStandbyPollMs);
    connect(&m_StandbyTimer, &QTimer::timeout, this, &IndexerService::TryTakeOver);
    connect(&m_Server, &QLocalServer::newConnection, this, &IndexerService::AcceptConnections);
}

IndexerService::~IndexerService() {
    m_Server.close();
}

bool IndexerService::Start(QString* problem) {
    const QString recordPath = m_Options.Value(QStringLiteral("-record"));
    if (!recordPath.isEmpty() && !m_Recorder.Open(recordPath, problem)) {
        return false;
    }
    m_Recorder.RecordStart(m_Options.RecordableWords(), QCoreApplication::applicationPid());
    return LoadMode(problem) && TakeNameOrStandBy(problem);
}

int IndexerService::StartFailureCode() const {
    return m_NameUnavailable ? kNameUnavailableCode : kStartFaultCode;
}

bool IndexerService::LoadMode(QString* problem) {
    m_Responder =
        std::make_unique<IndexResponder>(m_Kind, m_Options.Value(QStringLiteral("-project")));
    const QString replayPath = m_Options.Value(QStringLiteral("-replay"));
    if (!replayPath.isEmpty()) {
        m_Replay.emplace();
        return m_Replay->Load(replayPath, problem);
    }
    const QString scriptPath = m_Options.Value(QStringLiteral("-script"));
    if (!scriptPath.isEmpty()) {
        m_Script.emplace();
        return m_Script->Load(scriptPath, problem);
    }
    return true;
}

// Another instance's socket file stays behind only when it died without closing; a name that
// no one answers is stale and is taken over.
bool IndexerService::TakeNameOrStandBy(QString* problem) {
    const QString holder = ForeignNameHolder(m_ServerName, LockPath(m_ServerName));
    if (!holder.isEmpty()) {
        *problem = ForeignNameProblem(m_ServerName, holder);
        m_NameUnavailable = true;
        return false;
    }
    if (!m_NameLock.tryLock(0)) {
        if (m_NameLock.error() != QLockFile::LockFailedError) {
            *problem = QStringLiteral("cannot lock %1").arg(LockPath(m_ServerName));
            return false;
        }
        m_StandbyTimer.start();
        return true;
    }
    if (NameAnswers()) {
        // Served by a process that keeps no lock; watched the same way.
        m_NameLock.unlock();
        m_StandbyTimer.start();
        return true;
    }
    return Listen(problem);
}

bool IndexerService::Listen(QString* problem) {
    QLocalServer::removeServer(m_ServerName);
    m_Server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_Server.listen(m_ServerName)) {
        m_NameUnavailable = true;
        *problem =
            QStringLiteral("cannot listen on %1: %2").arg(m_ServerName, m_Server.errorString());
        return false;
    }
    return true;
}

void IndexerService::TryTakeOver() {
    // Another user may take the name while the instance we wait for goes away.
    const QString holder = ForeignNameHolder(m_ServerName, LockPath(m_ServerName));
    if (!holder.isEmpty()) {
        m_StandbyTimer.stop();
        std::fprintf(stderr, "%s\n", qPrintable(ForeignNameProblem(m_ServerName, holder)));
        QCoreApplication::exit(kNameUnavailableCode);
        return;
    }
    if (!m_NameLock.tryLock(0)) {
        return;
    }
    if (NameAnswers()) {
        m_NameLock.unlock();
        return;
    }
    m_StandbyTimer.stop();
    QString problem;
    if (!Listen(&problem)) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        QCoreApplication::exit(kNameUnavailableCode);
    }
}

bool IndexerService::NameAnswers() const {
    QLocalSocket probe;
    probe.connectToServer(m_ServerName);
    const bool answers = probe.waitForConnected(kProbeTimeoutMs);
    probe.abort();
    return answers;
}

void IndexerService::AcceptConnections() {
    while (QLocalSocket* socket = m_Server.nextPendingConnection()) {
        m_Recorder.RecordConnected();
        QObject* connection = nullptr;
        if (m_Replay) {
            connection = new ReplayConnection(socket, *m_Replay, this);
        } else {
            const ServiceParts parts{&m_Recorder, m_Responder.get(),
                                     m_Script ? &*m_Script : nullptr};
            auto* serviceConnection = new ServiceConnection(socket, parts, this);
            connect(serviceConnection, &ServiceConnection::exitRequested, this,
                    &IndexerService::ExitNow);
            serviceConnection->Start();
            connection = serviceConnection;
        }
        connect(socket, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    }
}

void IndexerService::ExitNow(int code) {
    for (ServiceConnection* connection : findChildren<ServiceConnection*>()) {
        connection->FlushBeforeExit(kExitFlushMs);
    }
    QCoreApplication::exit(code);
}

} // namespace TrelService
