#include "tests/Services/ServiceProcess.h"

#include "tests/Support/ServiceScript.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>

ServiceProcess::ServiceProcess(const QString& program, const QString& sharedTempDir)
    : m_Program(program), m_TempDirPath(sharedTempDir) {
    if (m_TempDirPath.isEmpty()) {
        m_OwnTempDir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/svc-XXXXXX"));
        m_TempDirPath = m_OwnTempDir->path();
    }
}

ServiceProcess::~ServiceProcess() {
    if (m_Process.state() == QProcess::NotRunning) {
        return;
    }
    if (!CloseInputAndWait()) {
        m_Process.kill();
        m_Process.waitForFinished(kTimeoutMs);
    }
}

bool ServiceProcess::Start(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_TempDirPath);
    m_Process.setProcessEnvironment(environment);
    m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_Process.start(TrelTest::ServiceBinDir() + QLatin1Char('/') + m_Program, arguments);
    if (!m_Process.waitForStarted(kTimeoutMs)) {
        return false;
    }
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!m_Process.canReadLine()) {
        if (deadline.hasExpired() || !m_Process.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
    }
    return m_Process.readLine() == "ready\n";
}

QString ServiceProcess::ServerPath(const QString& lastLabel) const {
    return m_TempDirPath + QStringLiteral("/" TREL_SERVER_DOMAIN ".") + lastLabel;
}

bool ServiceProcess::CloseInputAndWait() {
    m_Process.closeWriteChannel();
    return m_Process.waitForFinished(kTimeoutMs);
}
