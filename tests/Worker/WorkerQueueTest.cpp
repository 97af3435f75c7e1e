#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

using WorkerQueue = WorkerFixture;

TEST_F(WorkerQueue, RequestsMadeBeforeTheConnectionGoOutInOrderOnceItComesUp) {
    MakeClient(kIndexerBin, Script({}));
    Initialize();
    // Nothing re-sent at this connection: the requests go out all the same.
    QelRef<Trel::ISearchFuture> first = SendXml(101, "GetStats");
    QelRef<Trel::ISearchFuture> second = SendXml(102, "GetProperty");
    QelRef<Trel::ISearchFuture> third = SendXml(103, "GetStatsUpdate");
    EXPECT_EQ(Outcome(m_InitFuture.get()), kQelOk);
    for (const auto& future : {first, second, third}) {
        EXPECT_EQ(Outcome(future.get()), kQelOk);
    }
    const ServiceRecord record = Record();
    ASSERT_EQ(record.frames.size(), 3);
    EXPECT_EQ(record.frames[0].id, 101);
    EXPECT_EQ(record.frames[1].id, 102);
    EXPECT_EQ(record.frames[2].id, 103);
}

TEST_F(WorkerQueue, AFrameIsTheHeaderThenTheDocumentExactly) {
    StartClient(kIndexerBin, Script({}));
    QelRef<Trel::ISearchFuture> future = GetStats();
    ASSERT_EQ(Outcome(future.get()), kQelOk);
    const ServiceRecord record = Record();
    ASSERT_EQ(record.frames.size(), 1);
    const int32_t id = static_cast<int32_t>(future->GetRequestId());
    QByteArray expected;
    QXmlStreamWriter writer(&expected);
    TrelImpl::StartSearchMessage(kIndexerBin, "GetStats", id, writer);
    writer.writeEndElement();
    EXPECT_EQ(record.frames[0].id, id);
    EXPECT_EQ(record.frames[0].length, expected.size());
    EXPECT_EQ(record.frames[0].document, expected);
}

TEST_F(WorkerQueue, ADuplicateIdKeepsTheFirstRequest) {
    // The first request's reply is held back, so it is surely still pending when the second
    // arrives under its id, however slowly this thread runs.
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("GetStats"),
                                          {QJsonObject{{QStringLiteral("delayMs"), 1000}},
                                           QJsonObject{{QStringLiteral("reply"),
                                                        QStringLiteral("ActionCompleted")}}})}));
    QelRef<Trel::ISearchFuture> first = SendXml(77, "GetStats");
    QelRef<Trel::ISearchFuture> second = SendXml(77, "GetStatsUpdate");
    // The second could never be reached by a reply, so it is refused at once, unsent.
    EXPECT_EQ(Outcome(second.get()), kQelInvalidArgument);
    EXPECT_EQ(Outcome(first.get()), kQelOk);
    QelRef<Trel::ISearchFuture> after = SendXml(78, "GetStatsUpdate");
    EXPECT_EQ(Outcome(after.get()), kQelOk);
    const ServiceRecord record = Record();
    ASSERT_EQ(record.frames.size(), 2);
    EXPECT_EQ(ActionOf(record.frames[0]), QStringLiteral("GetStats"));
    EXPECT_EQ(record.frames[1].id, 78);
}

TEST_F(WorkerQueue, ARequestCancelledBeforeSendingIsCompletedAndNeverWritten) {
    // While the connection is down requests wait in the queue; the relaunch waits long
    // enough for the test to queue and cancel behind the drop.
    m_Timings.relaunchAfterEarlyDropMs = 1500;
    TrelImpl::SetSearchClientTimings(m_Timings);
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("Drop"),
                                          {QJsonObject{{QStringLiteral("close"), true}}})}));
    QelRef<Trel::ISearchFuture> drop = SendXml(200, "Drop");
    ASSERT_EQ(Outcome(drop.get()), kQelFailed);

    QelRef<Trel::ISearchFuture> before = SendXml(201, "GetStats");
    QelRef<Trel::ISearchFuture> cancelled = SendXml(202, "GetStats");
    ASSERT_EQ(cancelled->Cancel(), kQelOk);
    QelRef<Trel::ISearchFuture> after = SendXml(203, "GetStats");
    EXPECT_EQ(Outcome(before.get()), kQelOk);
    EXPECT_EQ(Outcome(after.get()), kQelOk);
    EXPECT_EQ(Outcome(cancelled.get()), kQelCancelled);
    for (const RecordedFrame& frame : Record().frames) {
        EXPECT_NE(frame.id, 202);
    }
    // Its pending entry went with it: the stop finds nothing of it left to fail.
    StopClient();
    EXPECT_EQ(cancelled->GetResultCode(), kQelCancelled);
}

TEST_F(WorkerQueue, StopFailsQueuedRequestsAndCancelsTheInitialisation) {
    // A client whose service cannot be named never connects, so its requests stay queued.
    MakeClient(0);
    Initialize();
    ASSERT_EQ(Outcome(m_InitFuture.get()), kQelFailed);
    QelRef<Trel::ISearchFuture> first = SendXml(301, "GetStats");
    QelRef<Trel::ISearchFuture> second = GetStats();
    EXPECT_EQ(first->WaitFor(0), kQelNotComplete);

    StopClient();
    EXPECT_TRUE(m_InitFuture->IsCancelRequested());
    for (const auto& future : {first, second}) {
        EXPECT_EQ(Outcome(future.get()), kQelFailed);
        EXPECT_TRUE(future->IsCancelRequested());
        // Completed once, by the stop itself: no pending entry was left for the thread's end.
        EXPECT_EQ(ErrorText(future.get()),
                  QByteArray("The search client was shut down before the request was sent"));
    }
}

TEST_F(WorkerQueue, StopFailsRequestsStillWaitingForReplies) {
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("Hang"), {})}));
    QelRef<Trel::ISearchFuture> hanging = SendXml(401, "Hang");
    ASSERT_TRUE(WaitForFrame(401));
    StopClient();
    EXPECT_EQ(Outcome(hanging.get()), kQelFailed);
    EXPECT_EQ(ErrorText(hanging.get()),
              QByteArray("The search client was shut down before the indexer service replied"));
}

} // namespace
