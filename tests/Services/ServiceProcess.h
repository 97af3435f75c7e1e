#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One stand-in service run as a process for a test, with a TMPDIR of its own unless it is
// given one to share, so its local server name cannot meet another test's.
class ServiceProcess {
public:
    static constexpr int kTimeoutMs = 20000;
#if defined(_WIN32)
    static constexpr bool kPipeNames = true;
#else
    static constexpr bool kPipeNames = false;
#endif
    static constexpr int kProbeMs = 1000;

    // program: "ZentBinIndexer", "ZentPhoneticIndexer" or "ZentSearch".
    explicit ServiceProcess(const QString& program, const QString& sharedTempDir = {});
    ~ServiceProcess();
    Q_DISABLE_COPY(ServiceProcess)

    // Starts the service and waits for its "ready" line.
    bool Start(const QStringList& arguments = {});
    // The address of the local server the service serves: a path inside its TMPDIR on Unix,
    // the pipe's name on Windows.
    QString ServerPath(const QString& lastLabel) const;
    // Whether something still holds the name: the socket file on Unix (left behind by a
    // killed server), a pipe that takes a connection on Windows (gone with its server).
    static bool NameInUse(const QString& serverPath);
    // Only a Unix socket file outlives the process that served it.
    static constexpr bool kNamesOutliveTheirServer = !kPipeNames;
    QString TempDir() const {
        return m_TempDirPath;
    }
    // Closes the service's standard input and waits for it to end.
    bool CloseInputAndWait();
    QProcess& Process() {
        return m_Process;
    }

private:
    QString m_Program;
    std::unique_ptr<QTemporaryDir> m_OwnTempDir;
    QString m_TempDirPath;
    QProcess m_Process;
};
