#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A stand-in service in its replay mode, started by the bench itself for the direct and bare
// clients: the same program and the same replies the plug-in's launcher starts for its clients.
class ReplayService {
public:
    static constexpr const char* kProgram = "ZentSearch";

    ReplayService() = default;
    ~ReplayService();
    Q_DISABLE_COPY(ReplayService)

    // Starts the service on these replies and waits for its "ready" line. Given a folder, the
    // service's local server lives there instead of in TMPDIR, apart from the plug-in's.
    bool Start(const QString& repliesFile, const QString& folder = {});
    // Closes its standard input, as a host does at its end, and waits for it to leave.
    void Stop();
    qint64 Pid() const { return m_Process.processId(); }

    // The local server name every search-service client connects to.
    static QString ServerName();
    // Where that name lives as a socket file (inside TMPDIR, or the folder given to Start).
    static QString ServerPath(const QString& folder = {});
    // A file in the bench's scratch folder.
    static QString ScratchFile(const QString& name);
    // Writes the documents as a replay file in the scratch folder.
    static QString WriteReplies(const QString& name, const QList<QByteArray>& documents);
    // The arguments that make a plug-in's service answer from the replies (and keep a record,
    // if a record file is given).
    static QStringList ReplayArguments(const QString& repliesFile, const QString& recordFile = {});
    // The pid of the instance that accepted connections, read from the records that the
    // services kept; 0 when none did.
    static qint64 ServingPid(const QStringList& recordFiles);
    // Stops or resumes a service process (SIGSTOP / SIGCONT).
    static bool Pause(qint64 pid);
    static bool Resume(qint64 pid);

private:
    QProcess m_Process;
};
