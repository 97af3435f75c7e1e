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

    // program: "ZentBinIndexer", "ZentPhoneticIndexer" or "ZentSearch".
    explicit ServiceProcess(const QString& program, const QString& sharedTempDir = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the service and waits for its "ready" line.
    bool Start(const QStringList& arguments = {});
    // The full path of the local server the service serves, inside its TMPDIR.
    QString ServerPath(const QString& lastLabel) const;
    QString TempDir() const { return m_TempDirPath; }
    // Closes the service's standard input and waits for it to end.
    bool CloseInputAndWait();
    QProcess& Process() { return m_Process; }

private:
    QString m_Program;
    std::unique_ptr<QTemporaryDir> m_OwnTempDir;
    QString m_TempDirPath;
    QProcess m_Process;
};
