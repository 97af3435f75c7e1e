/*
 * Checks how the services begin, end and hand over their local server name: at the end of input,
 * on a terminate request, after a kill, and after being frozen. A test proves that a service works
 * by sending it a GetStats request and reading the reply. Handover needs two ServiceProcess
 * objects with one temporary folder, since on Unix that folder is part of the server's address.
 * ConnectWithin covers the moment when neither instance is listening.
 */
#include "tests/Services/FrameClient.h"
#include "tests/Services/QtPrinters.h"
#include "tests/Services/ServiceProcess.h"
#include "tests/Support/ProcessControl.h"
#include "tests/Support/ServiceScript.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct KindCase {
    const char* program;
    const char* lastLabel;
};

// GoogleTest finds this by argument-dependent lookup and prints the program name for a failing
// parameter instead of its raw bytes.
void PrintTo(const KindCase& kind, std::ostream* out) {
    *out << kind.program;
}

class ServiceKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ServiceKindTest, ServesItsNameUntilItsInputEnds) {
    ServiceProcess service(QString::fromLatin1(GetParam().program));
    ASSERT_TRUE(service.Start());
    const QString path = service.ServerPath(QString::fromLatin1(GetParam().lastLabel));
    FrameClient client;
    ASSERT_TRUE(client.Connect(path));
    client.Send(1, RequestXml(1, QStringLiteral("GetStats")));
    const std::optional<ReplyFrame> reply = client.ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 1);
    EXPECT_EQ(ReplyAction(reply->document), QStringLiteral("ActionCompleted"));

    ASSERT_TRUE(service.CloseInputAndWait());
    EXPECT_EQ(service.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.Process().exitCode(), 0);
    // Asked while `service` still exists: its own temporary folder is deleted with it, and a
    // socket file left behind would vanish unnoticed.
    EXPECT_FALSE(ServiceProcess::NameInUse(path));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServiceKindTest,
                         ::testing::Values(KindCase{"ZentBinIndexer", "localbin"},
                                           KindCase{"ZentPhoneticIndexer", "localphonetic"},
                                           KindCase{"ZentSearch", "localsearch"}),
                         [](const ::testing::TestParamInfo<KindCase>& testCase) {
                             // The result becomes part of the test's name, so it has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(testCase.param.program);
                         });

// Tries to connect every 20 ms until a connection succeeds or the deadline passes.
bool ConnectWithin(FrameClient& client, const QString& path, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        client.Socket().connectToServer(path);
        // Each attempt may use up only the time still left, so a slow last attempt does not
        // stretch the whole wait far beyond timeoutMs.
        if (client.Socket().waitForConnected(int(deadline.remainingTime()))) {
            return true;
        }
        // The timer fires only in a running event loop; this local one provides it and ends after
        // 20 ms.
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return false;
}

TEST(ServiceLife, EndsCleanlyWhenTerminated) {
    if (!TrelTest::CanRequestTerminate()) {
        GTEST_SKIP() << "console control events need a console shared with the service";
    }
    ServiceProcess service(QStringLiteral("ZentBinIndexer"));
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(TrelTest::RequestTerminate(service.Process()));
    ASSERT_TRUE(service.Process().waitForFinished(ServiceProcess::kTimeoutMs));
    EXPECT_EQ(service.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.Process().exitCode(), 0);
    EXPECT_FALSE(ServiceProcess::NameInUse(service.ServerPath(QStringLiteral("localbin"))));
}

TEST(ServiceLife, StandbyTakesOverWithoutTouchingTheServingInstance) {
    ServiceProcess first(QStringLiteral("ZentBinIndexer"));
    const QString firstRecord = first.TempDir() + QStringLiteral("/first.jsonl");
    const QString secondRecord = first.TempDir() + QStringLiteral("/second.jsonl");
    ASSERT_TRUE(first.Start({QStringLiteral("-record"), firstRecord}));
    // Sharing the first instance's folder gives both the same server name. Start has to succeed
    // here although `first` still holds that name, so being ready does not yet mean serving it.
    ServiceProcess second(QStringLiteral("ZentBinIndexer"), first.TempDir());
    ASSERT_TRUE(second.Start({QStringLiteral("-record"), secondRecord}));
    const QString path = first.ServerPath(QStringLiteral("localbin"));

    FrameClient before;
    ASSERT_TRUE(before.Connect(path));
    // The connection has to be in the first record before that instance is ended, so that the
    // count compared at the end is settled.
    ASSERT_TRUE(TrelTest::WaitForServiceRecord(
        firstRecord, [](const TrelTest::ServiceRecord& r) { return r.connections == 1; },
        ServiceProcess::kTimeoutMs));
    ASSERT_TRUE(first.CloseInputAndWait());

    FrameClient after;
    // The standby needs a moment to take the name after the first instance has ended, so a single
    // attempt could come too early.
    ASSERT_TRUE(ConnectWithin(after, path, ServiceProcess::kTimeoutMs));
    after.Send(2, RequestXml(2, QStringLiteral("GetStats")));
    ASSERT_TRUE(after.ReadFrame());
    // Still 1, the connection of `before`: the standby did not find out whether the name was free
    // by connecting to the serving instance. The second record likewise holds only `after`.
    EXPECT_EQ(TrelTest::ReadServiceRecord(firstRecord).connections, 1);
    EXPECT_EQ(TrelTest::ReadServiceRecord(secondRecord).connections, 1);
}

// A service frozen more than once runs again after one thaw; one left suspended would keep the
// requests of its clients waiting for ever.
TEST(ServiceLife, AnswersAgainAfterOneThawHoweverOftenItWasFrozen) {
    ServiceProcess service(QStringLiteral("ZentBinIndexer"));
    ASSERT_TRUE(service.Start());
    const qint64 pid = service.Process().processId();
    ASSERT_TRUE(TrelTest::FreezeProcess(pid));
    ASSERT_TRUE(TrelTest::FreezeProcess(pid));
    EXPECT_TRUE(TrelTest::ThawProcess(pid));

    FrameClient client;
    ASSERT_TRUE(client.Connect(service.ServerPath(QStringLiteral("localbin"))));
    client.Send(4, RequestXml(4, QStringLiteral("GetStats")));
    EXPECT_TRUE(client.ReadFrame());
}

TEST(ServiceLife, TakesOverTheNameOfAKilledInstance) {
    ServiceProcess killed(QStringLiteral("ZentSearch"));
    ASSERT_TRUE(killed.Start());
    // A killed process gets no chance to clean up, so on Unix its socket file stays in the folder.
    killed.Process().kill();
    ASSERT_TRUE(killed.Process().waitForFinished(ServiceProcess::kTimeoutMs));
    const QString path = killed.ServerPath(QStringLiteral("localsearch"));
    if (ServiceProcess::kNamesOutliveTheirServer) {
        ASSERT_TRUE(ServiceProcess::NameInUse(path)); // left behind
    }

    // It has to share the folder: with one of its own, the new instance would serve a different
    // path on Unix and never meet the leftover file.
    ServiceProcess next(QStringLiteral("ZentSearch"), killed.TempDir());
    ASSERT_TRUE(next.Start());
    FrameClient client;
    ASSERT_TRUE(client.Connect(path));
    client.Send(3, RequestXml(3, QStringLiteral("GetStats")));
    EXPECT_TRUE(client.ReadFrame());
}

} // namespace
