/*
 * Runs the replay program as a child process and gives callers the paths, arguments and pids
 * needed to reach it. Start launches it and blocks until it is ready; Stop, also run by the
 * destructor, ends it. The static helpers work on files and pids alone, so they serve equally for
 * services that something else launched.
 */
#include "bench/ReplayService.h"

#include "StandIns/Services/ServiceReady.h"
#include "bench/ReplyCorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>

namespace {

constexpr int kStartTimeoutMs = 20000;

// The record's first line carries the pid; an accepted connection adds a "connected" event.
qint64 PidIfServed(const QString& recordFile) {
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    qint64 pid = 0;
    bool served = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.contains(QStringLiteral("pid"))) {
            pid = static_cast<qint64>(entry.value(QStringLiteral("pid")).toDouble());
        }
        // Once a connection has been seen the flag stays set, whatever later lines hold. A blank
        // or malformed line parses to an empty object and changes nothing.
        served = served ||
                 entry.value(QStringLiteral("event")).toString() == QStringLiteral("connected");
    }
    return served ? pid : 0;
}

} // namespace

ReplayService::~ReplayService() {
    Stop();
}

bool ReplayService::Start(const QString& repliesFile, const QString& folder) {
    // Only the error output is passed through; standard output stays with QProcess, where the wait
    // for readiness can read it.
    m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!folder.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This changes the child's environment only. ServerPath must therefore be given the same
        // folder to find the socket.
        environment.insert(QStringLiteral("TMPDIR"), folder);
        m_Process.setProcessEnvironment(environment);
    }
    m_Process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                        QLatin1String(kProgram),
                    ReplayArguments(repliesFile));
    return TrelService::WaitUntilReady(m_Process, kStartTimeoutMs);
}

void ReplayService::Stop() {
    if (m_Process.state() == QProcess::NotRunning) {
        return;
    }
    // A stopped process can't act on its input closing, so without this a paused service would use
    // up the whole timeout and then be killed.
    Resume(Pid());
    m_Process.closeWriteChannel();
    if (!m_Process.waitForFinished(kStartTimeoutMs)) {
        m_Process.kill();
        m_Process.waitForFinished(kStartTimeoutMs);
    }
}

QString ReplayService::ServerName() {
    return QStringLiteral(TREL_SERVER_DOMAIN ".localsearch");
}

QString ReplayService::ServerPath(const QString& folder) {
    return (folder.isEmpty() ? QDir::tempPath() : folder) + QLatin1Char('/') + ServerName();
}

QString ReplayService::ScratchFile(const QString& name) {
    return QDir::tempPath() + QLatin1Char('/') + name;
}

QString ReplayService::WriteReplies(const QString& name, const QList<QByteArray>& documents) {
    const QString path = ScratchFile(name);
    return ReplyCorpus::WriteReplayFile(path, documents) ? path : QString();
}

QStringList ReplayService::ReplayArguments(const QString& repliesFile, const QString& recordFile) {
    QStringList arguments{QStringLiteral("-replay"), repliesFile};
    if (!recordFile.isEmpty()) {
        arguments << QStringLiteral("-record") << recordFile;
    }
    return arguments;
}

qint64 ReplayService::ServingPid(const QStringList& recordFiles) {
    for (const QString& file : recordFiles) {
        if (const qint64 pid = PidIfServed(file)) {
            return pid;
        }
    }
    return 0;
}

bool ReplayService::Pause(qint64 pid) {
    // The test on pid matters: kill with 0 signals the caller's whole process group, and negative
    // values address groups too. ServingPid returns 0 when it finds nothing, and that ends here as
    // false.
    return pid > 0 && kill(static_cast<pid_t>(pid), SIGSTOP) == 0;
}

bool ReplayService::Resume(qint64 pid) {
    return pid > 0 && kill(static_cast<pid_t>(pid), SIGCONT) == 0;
}
