/*
 * Runs one service program as a child process whose temporary folder, set through its environment,
 * also places its server name on Unix. Start returns once the service is ready or the wait has
 * failed. Closing its input is the regular way to end it; the destructor kills it only when that
 * does not work within kTimeoutMs.
 */
#include "tests/Services/ServiceProcess.h"

#include "StandIns/Services/ServiceReady.h"
#include "tests/Support/ProcessControl.h"
#include "tests/Support/ServiceScript.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>

ServiceProcess::ServiceProcess(const QString& program, const QString& sharedTempDir)
    : m_Program(program), m_TempDirPath(sharedTempDir) {
    if (m_TempDirPath.isEmpty()) {
        // Only a folder made here is owned and deleted with this object; a shared one must outlive
        // the objects that borrow it.
        m_OwnTempDir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/svc-XXXXXX"));
        m_TempDirPath = m_OwnTempDir->path();
    }
}

ServiceProcess::~ServiceProcess() {
    if (m_Process.state() == QProcess::NotRunning) {
        return;
    }
    // The process has to end before the members go, since m_OwnTempDir would delete the folder
    // under a running service.
    if (!CloseInputAndWait()) {
        m_Process.kill();
        m_Process.waitForFinished(kTimeoutMs);
    }
}

bool ServiceProcess::Start(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR on Unix; TMP and TEMP on Windows, where the services keep their name locks.
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
        environment.insert(QString::fromLatin1(variable), m_TempDirPath);
    }
    m_Process.setProcessEnvironment(environment);
    // Errors show up in the test's own output, while standard output stays readable through
    // m_Process.
    m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    TrelTest::PrepareForTerminateRequests(m_Process);
    m_Process.start(TrelTest::ServiceBinDir() + QLatin1Char('/') + m_Program, arguments);
    return TrelService::WaitUntilReady(m_Process, kTimeoutMs);
}

// A local server name is a socket file in TMPDIR on Unix and a named pipe on Windows, where
// the name alone is the address.
QString ServiceProcess::ServerPath(const QString& lastLabel) const {
#if defined(_WIN32)
    return QStringLiteral(TREL_SERVER_DOMAIN ".") + lastLabel;
#else
    return m_TempDirPath + QStringLiteral("/" TREL_SERVER_DOMAIN ".") + lastLabel;
#endif
}

bool ServiceProcess::NameInUse(const QString& serverPath) {
#if defined(_WIN32)
    // The Windows check opens a real connection, which is dropped when `probe` goes out of scope.
    QLocalSocket probe;
    probe.connectToServer(serverPath);
    return probe.waitForConnected(kProbeMs);
#else
    return QFileInfo::exists(serverPath);
#endif
}

bool ServiceProcess::CloseInputAndWait() {
    m_Process.closeWriteChannel();
    return m_Process.waitForFinished(kTimeoutMs);
}
