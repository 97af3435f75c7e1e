// Another local user stands in for the service: it listens on the service's name in a socket
// folder that every user shares. The client talks only to a server of its own user, and the
// service never stands by for a name another user holds. Acting as another user takes a forked
// child that changes its uid, so these cases exist on Unix only; on Windows the same checks ask
// the pipe server's token user (PeerIdentityTest).

#include "tests/Security/Impostor.h"
#include "tests/Security/StderrCapture.h"
#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

// Far above the ids the module's counter hands out while a test runs.
constexpr int32_t kDrop = 1000703;
constexpr int32_t kForged = 1000704;
constexpr uid_t kNobody = 65534;

using Security = ClientServiceFixture;

// A TMPDIR that every local user may create sockets in, as in /tmp, for the length of a scope.
class SharedTempFolder {
public:
    SharedTempFolder()
        : m_Previous(QDir::tempPath()),
          m_Folder(QFileInfo(m_Previous).absolutePath() + QStringLiteral("/trel-shared-XXXXXX")) {
        m_Valid = m_Folder.isValid() &&
                  ::chmod(QFile::encodeName(m_Folder.path()).constData(), 01777) == 0;
        qputenv("TMPDIR", QFile::encodeName(m_Folder.path()));
    }
    ~SharedTempFolder() { qputenv("TMPDIR", QFile::encodeName(m_Previous)); }
    Q_DISABLE_COPY(SharedTempFolder)

    bool IsValid() const { return m_Valid; }
    QString ServerPath(int32_t kind) const {
        return m_Folder.filePath(TrelImpl::IndexerServerName(kind));
    }

private:
    QString m_Previous;
    QTemporaryDir m_Folder;
    bool m_Valid = false;
};

// A whole reply to request `id` with results no index holds.
QByteArray ForgedReply(int32_t id) {
    const QByteArray document =
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply MessageID=\"{id}\">"
            "<Result Action=\"ActionCompleted\">"
            "<Bin NumAudio=\"666\" NumIndexed=\"666\">forged</Bin></Result></ZentSearchReply>")
            .replace("{id}", QByteArray::number(id));
    return TrelImpl::FrameHeader(id, document.size()) + document;
}

// Another user's server listens on `path`; the test is skipped when this process cannot act
// as another user.
#define START_IMPOSTOR(impostor, path)                                                             \
    do {                                                                                           \
        if (::getuid() != 0) {                                                                     \
            GTEST_SKIP() << "acting as another user needs root";                                   \
        }                                                                                          \
        const Impostor::Started started = (impostor).Start((path), kNobody, ForgedReply(kForged)); \
        if (started == Impostor::Started::CannotBecomeUser) {                                      \
            GTEST_SKIP() << "cannot become uid " << kNobody;                                       \
        }                                                                                          \
        ASSERT_EQ(started, Impostor::Started::Listening) << (path).toStdString();                  \
    } while (false)

// Another user listens on the service's name before our service starts: the service ends
// rather than announce "ready" for a server it does not run, and nothing reaches the impostor.
TEST_F(Security, TheServiceNeverStandsByForANameHeldByAnotherUser) {
    SharedTempFolder shared;
    ASSERT_TRUE(shared.IsValid());
    Impostor impostor;
    START_IMPOSTOR(impostor, shared.ServerPath(kIndexerBin));
    StderrCapture errors;
    {
        Client& c = MakeClient(kIndexerBin);
        Initialize(c);
        QelRef<Trel::ISearchFuture> request = SendXml(c, kForged, "GetStats");
        EXPECT_TRUE(WaitUntil([&errors] {
            return errors.Text().contains("the name is held by uid 65534");
        })) << errors.Text().toStdString();
        EXPECT_NE(c.init->CheckCompletion(), kQelOk) << "initialised on another user's server";
        Stop(c);
        EXPECT_EQ(Outcome(request.get()), kQelFailed);
    }
    const Impostor::Report report = impostor.Stop();
    EXPECT_EQ(report.connections, 0);
    EXPECT_EQ(report.received, 0);
}

// Our service runs, but another user's server now answers its name (a cleaner removed the
// socket file): after the connection drops, the client finds the impostor, refuses it before
// anything is written or read, names its uid once, and keeps trying as if no server were
// there; the impostor's forged reply never completes the request that waits.
TEST_F(Security, TheClientTalksOnlyToAServerOfItsOwnUser) {
    SharedTempFolder shared;
    ASSERT_TRUE(shared.IsValid());
    LogCapture log;
    {
        Client& c =
            StartClient(kIndexerBin, Script({Rule(QStringLiteral("Drop"), {Step("close", true)})}));
        QelRef<Trel::ISearchFuture> roots;
        ASSERT_EQ(c.client->SetProjectRoots(u"/projects/private", u"/projects/private/.db", u"",
                                            roots.put()),
                  kQelOk);
        ASSERT_EQ(Outcome(roots.get()), kQelOk);
        const QString path = shared.ServerPath(kIndexerBin);
        ASSERT_TRUE(QFile::remove(path));
        Impostor impostor;
        START_IMPOSTOR(impostor, path);

        EXPECT_EQ(Outcome(SendXml(c, kDrop, "Drop").get()), kQelFailed) << "the drop";
        const QString warning = QStringLiteral("it is run by uid 65534, not by this user");
        EXPECT_TRUE(WaitUntil([&] { return log.Contains(warning); }));
        QelRef<Trel::ISearchFuture> request = SendXml(c, kForged, "GetStats");
        const int before = impostor.Connections();
        ASSERT_TRUE(WaitUntil([&] { return impostor.Connections() >= before + 3; }))
            << "the client stopped trying";
        EXPECT_NE(request->CheckCompletion(), kQelOk) << "a forged reply completed the request";
        const Impostor::Report report = impostor.Stop();
        EXPECT_EQ(report.received, 0) << "the client wrote to another user's server";
        EXPECT_EQ(log.Lines().filter(warning).size(), 1) << "the impostor is named once";
        EXPECT_EQ(log.CategoryOf(warning), QStringLiteral("trel.search.connection"));
        Stop(c);
        EXPECT_EQ(Outcome(request.get()), kQelFailed);
    }
}

} // namespace
