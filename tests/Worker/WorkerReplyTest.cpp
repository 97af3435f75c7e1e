#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

QJsonObject WithOption(QJsonObject step, const QString& key, const QJsonValue& value) {
    step.insert(key, value);
    return step;
}

QJsonObject Document(const QString& text) {
    return {{QStringLiteral("document"), text}};
}

struct ReplyCase {
    const char* name;
    QJsonArray steps;
    QelResult result;
    int documents;         // reply documents handed to the future
    const char* errorText; // nullptr: not looked at
    const char* warning;   // nullptr: none expected
};

std::vector<ReplyCase> ReplyCases() {
    const QString completed = QStringLiteral("ActionCompleted");
    const QString partial = QStringLiteral("ActionPartialResult");
    return {
        {"PartialThenAcknowledgedThenCompleted",
         {ReplyStep(partial, QStringLiteral("<Mob/>")),
          ReplyStep(QStringLiteral("MessageReceived")), ReplyStep(completed)},
         kQelOk,
         2,
         nullptr,
         nullptr},
        {"HeaderSplitThreeThenFive",
         {WithOption(ReplyStep(completed), QStringLiteral("split"), QJsonArray{3, 5})},
         kQelOk,
         1,
         nullptr,
         nullptr},
        {"TwoFramesInOneWrite",
         {WithOption(ReplyStep(partial), QStringLiteral("joinNext"), true), ReplyStep(completed)},
         kQelOk,
         2,
         nullptr,
         nullptr},
        {"ErrorWithDescription",
         {ReplyStep(QStringLiteral("Error"),
                    QStringLiteral("<ErrorDescription>disk full</ErrorDescription>"))},
         kQelFailed,
         0,
         "disk full",
         nullptr},
        {"ErrorWithoutDescription",
         {ReplyStep(QStringLiteral("Error"))},
         kQelFailed,
         0,
         "",
         nullptr},
        {"AnyOtherActionIsFinal",
         {ReplyStep(QStringLiteral("Whatever"))},
         kQelNotComplete,
         0,
         nullptr,
         nullptr},
        {"MismatchedMessageIdIsDroppedWithAWarning",
         {WithOption(ReplyStep(QStringLiteral("Error")), QStringLiteral("messageId"), 999),
          ReplyStep(completed)},
         kQelOk,
         1,
         nullptr,
         "Message IDs do not match! inXML: 999, stream: 500"},
        {"RepliesWithoutEnvelopeAreIgnored",
         {Document(QStringLiteral("<Other MessageID=\"{id}\"><Result Action=\"Error\"/></Other>")),
          Document(QStringLiteral("<ZentSearchReply><Result Action=\"Error\"/></ZentSearchReply>")),
          Document(QStringLiteral("<ZentSearchReply MessageID=\"{id}\"/>")),
          Document(
              QStringLiteral("<ZentSearchReply MessageID=\"{id}\"><Result/></ZentSearchReply>")),
          Document(QString()), ReplyStep(completed)},
         kQelOk,
         1,
         nullptr,
         nullptr},
    };
}

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkerReply : public WorkerFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(WorkerReply, ReachesTheFutureAsTheReplyTableSays) {
    const ReplyCase& c = GetParam();
    LogCapture log;
    StartClient(kIndexerBin, Script({Rule(QStringLiteral("Ask"), c.steps)}));
    QelRef<Trel::ISearchFuture> future = SendXml(500, "Ask");
    if (c.result == kQelNotComplete) {
        // A final reply of no known kind signals the future with the result it already had.
        ASSERT_EQ(future->WaitFor(kDeadlineMs), kQelOk);
    } else {
        EXPECT_EQ(Outcome(future.get()), c.result);
    }
    EXPECT_EQ(Replies(future.get()).size(), c.documents);
    if (c.errorText) {
        EXPECT_EQ(ErrorText(future.get()), QByteArray(c.errorText));
    }
    if (c.warning) {
        EXPECT_TRUE(log.Contains(QString::fromUtf8(c.warning)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WorkerReply, ::testing::ValuesIn(ReplyCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

using WorkerCancel = WorkerFixture;

// A "Poke" request makes the service send, first, a reply for the cancelled request 600.
QJsonObject PokeScript(const QString& replyForCancelled) {
    const QJsonObject forCancelled =
        WithOption(WithOption(ReplyStep(replyForCancelled), QStringLiteral("frameId"), 600),
                   QStringLiteral("messageId"), 600);
    return Script({Rule(QStringLiteral("Query"), {}),
                   Rule(QStringLiteral("Poke"),
                        {forCancelled, ReplyStep(QStringLiteral("ActionCompleted"))})});
}

int CancelFramesFor(const ServiceRecord& record, int32_t id) {
    int count = 0;
    for (const RecordedFrame& frame : record.frames) {
        count += (frame.id == id && ActionOf(frame) == QStringLiteral("Cancel")) ? 1 : 0;
    }
    return count;
}

TEST_F(WorkerCancel, APartialResultForACancelledRequestSendsOneCancel) {
    StartClient(kIndexerBin, PokeScript(QStringLiteral("ActionPartialResult")));
    QelRef<Trel::ISearchFuture> query = SendXml(600, "Query");
    ASSERT_TRUE(WaitForFrame(600));
    ASSERT_EQ(query->Cancel(), kQelOk);
    QelRef<Trel::ISearchFuture> poke = SendXml(601, "Poke");
    ASSERT_EQ(Outcome(poke.get()), kQelOk);
    EXPECT_EQ(query->WaitFor(0), kQelOk);
    EXPECT_EQ(Replies(query.get()).size(), 0);
    ASSERT_TRUE(WaitForRecord([](const ServiceRecord& r) { return CancelFramesFor(r, 600) > 0; }));

    // The service's answer to the Cancel comes under id 600 too, and finds nothing pending.
    QelRef<Trel::ISearchFuture> after = SendXml(602, "GetStats");
    ASSERT_EQ(Outcome(after.get()), kQelOk);
    const ServiceRecord record = Record();
    EXPECT_EQ(CancelFramesFor(record, 600), 1);
    QByteArray cancel;
    QXmlStreamWriter writer(&cancel);
    TrelImpl::StartSearchMessage(kIndexerBin, "Cancel", 600, writer);
    writer.writeEndElement();
    for (const RecordedFrame& frame : record.frames) {
        if (frame.id == 600 && ActionOf(frame) == QStringLiteral("Cancel")) {
            EXPECT_EQ(frame.document, cancel);
        }
    }
}

TEST_F(WorkerCancel, AFinalReplyForACancelledRequestSendsNoCancel) {
    StartClient(kIndexerBin, PokeScript(QStringLiteral("ActionCompleted")));
    QelRef<Trel::ISearchFuture> query = SendXml(600, "Query");
    ASSERT_TRUE(WaitForFrame(600));
    ASSERT_EQ(query->Cancel(), kQelOk);
    QelRef<Trel::ISearchFuture> poke = SendXml(601, "Poke");
    ASSERT_EQ(Outcome(poke.get()), kQelOk);
    EXPECT_EQ(query->WaitFor(0), kQelOk);
    // A cancel would have been written before the next request, so its frame would be here.
    QelRef<Trel::ISearchFuture> after = SendXml(602, "GetStats");
    ASSERT_EQ(Outcome(after.get()), kQelOk);
    ASSERT_TRUE(WaitForFrame(602));
    EXPECT_EQ(CancelFramesFor(Record(), 600), 0);
}

} // namespace
