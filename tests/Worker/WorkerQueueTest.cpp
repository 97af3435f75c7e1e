#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

class WorkerQueue : public WorkerFixture {
protected:
    // A running client whose service then drops the connection, with the relaunch far off:
    // what is queued from here on stays queued until the stop.
    void HoldRequestsBehindADroppedConnection() {
        m_Timings.relaunchAfterEarlyDropMs = 600000;
        m_Timings.relaunchAfterLateDropMs = 600000;
        TrelImpl::SetSearchClientTimings(m_Timings);
        StartClient(kIndexerBin, Script({Rule(QStringLiteral("Drop"),
                                              {QJsonObject{{QStringLiteral("close"), true}}})}));
        QelRef<Trel::ISearchFuture> drop = SendXml(60, "Drop");
        ASSERT_EQ(Outcome(drop.get()), kQelFailed);
    }
};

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
    const QByteArray expected = TrelImpl::BuildEmptySearchMessage(kIndexerBin, "GetStats", id);
    EXPECT_EQ(record.frames[0].id, id);
    EXPECT_EQ(record.frames[0].length, expected.size());
    EXPECT_EQ(record.frames[0].document, expected);
}

TEST_F(WorkerQueue, ADuplicateIdIsWrittenAndItsRepliesGoToTheFirstRequest) {
    // The service never answers the first request itself, so the one reply under the shared
    // id, the answer to the second document, can only reach the first request.
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("Hold"), {}),
                                     Rule(QStringLiteral("Release"),
                                          {ReplyStep(QStringLiteral("ActionCompleted"))})}));
    QelRef<Trel::ISearchFuture> first = SendXml(77, "Hold");
    QelRef<Trel::ISearchFuture> second = SendXml(77, "Release");
    // Done as soon as it is written, with a word on where its replies go.
    EXPECT_EQ(Outcome(second.get()), kQelOk);
    EXPECT_EQ(ErrorText(second.get()),
              QByteArray("Sent; replies under this request id go to the earlier request that is "
                         "waiting on it"));
    EXPECT_EQ(Outcome(first.get()), kQelOk);
    EXPECT_EQ(Replies(first.get()).size(), 1);
    EXPECT_TRUE(Replies(second.get()).isEmpty());

    QelRef<Trel::ISearchFuture> after = SendXml(78, "GetStatsUpdate");
    EXPECT_EQ(Outcome(after.get()), kQelOk);
    const ServiceRecord record = Record();
    ASSERT_EQ(record.frames.size(), 3);
    EXPECT_EQ(record.frames[0].id, 77);
    EXPECT_EQ(ActionOf(record.frames[0]), QStringLiteral("Hold"));
    EXPECT_EQ(record.frames[1].id, 77);
    EXPECT_EQ(ActionOf(record.frames[1]), QStringLiteral("Release"));
    EXPECT_EQ(record.frames[2].id, 78);
}

TEST_F(WorkerQueue, ADuplicateIdThatIsNeverWrittenFailsLikeAnyRequest) {
    HoldRequestsBehindADroppedConnection();
    QelRef<Trel::ISearchFuture> first = SendXml(79, "GetStats");
    QelRef<Trel::ISearchFuture> second = SendXml(79, "Cancel");
    EXPECT_EQ(second->WaitFor(0), kQelNotComplete);
    StopClient();
    for (const auto& future : {first, second}) {
        EXPECT_EQ(Outcome(future.get()), kQelFailed);
        EXPECT_EQ(ErrorText(future.get()),
                  QByteArray("The search client was shut down before the request was sent"));
    }
}

TEST_F(WorkerQueue, TheResentSettingsAreNeverRefusedByTheBoundOnWaitingRequests) {
    // With room for one request only, the second setting re-sent at the connection would be
    // refused if the worker's own requests counted against the bound.
    m_Timings.maxWaitingBytes = 1;
    TrelImpl::SetSearchClientTimings(m_Timings);
    MakeClient(kIndexerBin, Script({}));
    QelRef<Trel::ISearchFuture> remembered;
    ASSERT_EQ(m_Client->SetProjectRoots(u"/project", u"/database", u"uid", remembered.put()),
              kQelOk);
    ASSERT_EQ(m_Client->SetProperty("LanguageID", "fr", remembered.put()), kQelOk);
    Initialize();
    ASSERT_EQ(Outcome(m_InitFuture.get()), kQelOk);
    EXPECT_TRUE(WaitForRecord([](const ServiceRecord& record) {
        return CountProperty(record, QStringLiteral("ProjRoot")) == 1 &&
               CountProperty(record, QStringLiteral("LanguageID")) == 1;
    }));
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

TEST_F(WorkerQueue, AFailedStartFailsEveryRequestAndTheStopCancelsTheInitialisation) {
    // A client whose service cannot be named never connects: its requests cannot wait for it.
    MakeClient(0);
    Initialize();
    ASSERT_EQ(Outcome(m_InitFuture.get()), kQelFailed);
    QelRef<Trel::ISearchFuture> request = SendXml(301, "GetStats");
    EXPECT_EQ(request->WaitFor(0), kQelOk);
    EXPECT_EQ(request->GetResultCode(), kQelFailed);
    EXPECT_EQ(ErrorText(request.get()), QByteArray("Process name empty"));
    StopClient();
    EXPECT_TRUE(m_InitFuture->IsCancelRequested());
}

TEST_F(WorkerQueue, StopFailsQueuedRequests) {
    HoldRequestsBehindADroppedConnection();
    QelRef<Trel::ISearchFuture> first = SendXml(301, "GetStats");
    QelRef<Trel::ISearchFuture> second = GetStats();
    EXPECT_EQ(first->WaitFor(0), kQelNotComplete);

    StopClient();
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
