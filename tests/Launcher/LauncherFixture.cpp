/*
 * Gives each test a fresh launcher, starts the bin indexer under a scripted behaviour and talks to
 * it over a local socket. SetUp ties the launcher's two signals to counters and picks a record
 * path; LaunchBinIndexer hands that path to the service, and RecordedPid reads the process id back
 * from it, so the record file is how a test learns which process runs. Send needs a service that
 * LaunchBinIndexer has already started, since it connects to the server name of that indexer kind.
 */
#include "tests/Launcher/LauncherFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace TrelTest {

QString LauncherTempPath(const QString& name) {
    return QDir::tempPath() + QLatin1Char('/') + name;
}

qint64 RecordedPid(const QString& recordPath) {
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Only the first line is parsed. An empty or half-written line gives an empty object, whose
    // missing pid converts to 0, so callers can poll until the value is non-zero.
    return QJsonDocument::fromJson(file.readLine())
        .object()
        .value(QStringLiteral("pid"))
        .toVariant()
        .toLongLong();
}

void LauncherFixture::SetUp() {
    m_Launcher.reset(TrelAppLauncher::New());
    QObject::connect(m_Launcher.get(), &TrelAppLauncher::signalAppLaunched,
                     [this] { ++m_Launched; });
    QObject::connect(m_Launcher.get(), &TrelAppLauncher::signalAppRelaunch,
                     [this] { ++m_Relaunch; });
    // A record of its own per test, also when all tests run in one process.
    static int s_Tests = 0;
    m_Record = LauncherTempPath(QStringLiteral("record-%1.jsonl").arg(++s_Tests));
}

void LauncherFixture::LaunchBinIndexer(QStringList extra) {
    const QJsonObject quit{
        {QStringLiteral("action"), QStringLiteral("Quit")},
        {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("exit"), 3}}}}};
    const QJsonObject script{{QStringLiteral("rules"), QJsonArray{quit}},
                             {QStringLiteral("otherwise"), QStringLiteral("complete")}};
    const QStringList arguments = QStringList{QStringLiteral("-script"), WriteServiceScript(script),
                                              QStringLiteral("-record"), m_Record}
                                  << extra;
    ASSERT_TRUE(m_Launcher->Init(QStringLiteral("ZentBinIndexer"), arguments));
    m_Launcher->Launch();
    ASSERT_TRUE(m_Launcher->isAppRunning());
    ASSERT_TRUE(WaitUntil([this] { return m_Launched == 1; }));
    // The launched signal does not prove that the record has been written, so the pid is awaited
    // too and tests may read it as soon as this returns.
    ASSERT_TRUE(WaitUntil([this] { return RecordedPid(m_Record) != 0; }));
}

void LauncherFixture::Send(const char* action, int32_t id) {
    using namespace TrelImpl;
    // The connection is kept between calls, so a second Send writes to the same socket without
    // connecting again.
    if (m_Socket.state() != QLocalSocket::ConnectedState) {
        m_Socket.connectToServer(IndexerServerName(kIndexerBin));
        ASSERT_TRUE(m_Socket.waitForConnected(kLauncherDeadlineMs));
    }
    const QByteArray document = BuildEmptySearchMessage(kIndexerBin, action, id);
    m_Socket.write(FrameHeader(id, document.size()) + document);
    ASSERT_TRUE(m_Socket.waitForBytesWritten(kLauncherDeadlineMs));
}

} // namespace TrelTest
