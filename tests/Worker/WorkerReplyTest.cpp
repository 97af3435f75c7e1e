/*
 * Scripts the service's answers and checks what reaches the request's future: its result, its
 * reply documents, its error text and any logged warning. One table covers readable replies,
 * split, joined, mismatched or without an envelope; a second covers replies with bad encoding,
 * stray zero bytes, a cut end or trailing junk, sent as raw frames. As a raw frame is built before
 * its request exists, the second table's tests steer the client's id counter to a number chosen in
 * advance. The last tests cancel a query the service already holds and count the Cancel frames
 * that follow a partial or a final reply.
 */
#include "tests/Support/CaseTable.h"
#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

// Takes the step by value, so the caller's copy stays as it was and calls can be nested to set
// several options on one step.
QJsonObject WithOption(QJsonObject step, const QString& key, const QJsonValue& value) {
    step.insert(key, value);
    return step;
}

// A step that spells out the whole reply, so a row can leave out the very parts of the envelope it
// wants missing.
QJsonObject Document(const QString& text) {
    return {{QStringLiteral("document"), text}};
}

struct ReplyCase {
    const char* name;
    QJsonArray steps;
    // kQelNotComplete marks a row whose future is signalled without being given a result; the test
    // then checks only that the wait ends.
    QelResult result;
    int documents;         // reply documents handed to the future
    const char* errorText; // nullptr: not looked at
    const char* warning;   // nullptr: none expected
};

// Each row ends with a final reply, or its future would never be signalled. Where earlier steps
// must be ignored, the closing ActionCompleted gives a result of kQelOk and one document, which
// shows that the steps before it neither ended the request nor were handed over. In the first row
// three steps give two documents, because the MessageReceived acknowledgement is not passed on.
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

using WorkerReply = CaseTable<WorkerFixture, ReplyCase>;

TEST_P(WorkerReply, ReachesTheFutureAsTheReplyTableSays) {
    const ReplyCase& c = GetParam();
    // Has to exist before the client starts, or a warning about the reply could be logged unseen.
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
    // An empty string is still compared, so ErrorWithoutDescription insists on an empty text,
    // while nullptr skips the check.
    if (c.errorText) {
        EXPECT_EQ(ErrorText(future.get()), QByteArray(c.errorText));
    }
    if (c.warning) {
        EXPECT_TRUE(log.Contains(QString::fromUtf8(c.warning)));
        EXPECT_EQ(log.CategoryOf(QString::fromUtf8(c.warning)),
                  QStringLiteral("trel.search.reply"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WorkerReply, ::testing::ValuesIn(ReplyCases()), CaseName());

// --- replies that cannot be read -------------------------------------------------------------

enum class Request { FindMob, GetProperty, GetStats, SetProperty, SendXML };

struct UnreadableCase {
    const char* name;
    Request request;
    QByteArray reply; // the whole reply document; "{id}" stands for the request's id
    QelResult result;
    const char* errorStart; // how the error text starts; nullptr: not looked at
    // A negative count means it is not looked at.
    int results;            // FindMob results, GetProperty values or SendXML replies
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

// Leaves "{id}" in place for the test to fill in once it knows the request's id. The payload is
// joined as bytes, so invalid UTF-8 and zero bytes pass through unchanged.
QByteArray Envelope(const char* action, const QByteArray& payload) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply "
                      "MessageID=\"{id}\"><Result Action=\"") +
           action + "\">" + payload + "</Result></ZentSearchReply>";
}

// Gives count filler rows plus one holding the last value, so Rows(2, "last") makes three Mob
// elements: "Bin/clip 0", "Bin/clip 1" and "last". That is why WholeSearch expects 3 results.
QByteArray Rows(int count, const QByteArray& last) {
    QByteArray rows = "<Col id=\"1\" Type=\"binpath\"/>";
    for (int i = 0; i < count; ++i) {
        rows += "<Mob><V cid=\"1\">Bin/clip " + QByteArray::number(i) + "</V></Mob>";
    }
    return rows + "<Mob><V cid=\"1\">" + last + "</V></Mob>";
}

// Keeps what stands before the first occurrence of the marker, which must be present. Cutting the
// three-row document before "last" leaves two whole rows and an open third one, hence the 2
// results of TruncatedCompleted.
QByteArray Cut(const QByteArray& document, const char* before) {
    return document.left(document.indexOf(before));
}

const char* const kBadEncoding =
    "The reply could not be read: Encountered incorrectly encoded content.";
const char* const kBrokenOff = "The reply could not be read: Premature end of document.";
// The length is given because a zero byte would otherwise end the literal and leave the array
// empty.
const QByteArray kNul("\0", 1);

// The bad bytes break UTF-8 in different ways: \xff and \xfe never occur in it, while \xe9 and
// \xc3 open a sequence that the next character does not continue. Results read before a fault can
// survive it: NulInAValue keeps "de" and loses only the value with the zero byte, so it expects 1.
std::vector<UnreadableCase> UnreadableCases() {
    const QByteArray values = "<Property>P</Property><V>de</V><V>fr</V>";
    const QByteArray completed = Envelope("ActionCompleted", Rows(2, "last"));
    // Past the part of a reply the reader decodes at once, so the envelope reads well and the
    // search future meets the fault in its own pass.
    const QByteArray large = Envelope("ActionCompleted", Rows(2000, "bad \xff value"));
    return {
        {"FindMobInvalidUtf8", Request::FindMob, Envelope("ActionCompleted", Rows(1, "Caf\xe9")),
         kQelFailed, kBadEncoding, 0},
        {"FindMobInvalidUtf8FarIn", Request::FindMob, large, kQelFailed, kBadEncoding, -1},
        {"GetPropertyInvalidUtf8", Request::GetProperty,
         Envelope("ActionCompleted", "<V>\xc3(</V>"), kQelFailed, kBadEncoding, 0},
        {"ErrorInvalidUtf8", Request::GetProperty,
         Envelope("Error", "<ErrorDescription>\xfe</ErrorDescription>"), kQelFailed, kBadEncoding,
         0},
        {"NulBeforeResult", Request::GetStats,
         "<ZentSearchReply MessageID=\"{id}\">" + kNul +
             "<Result Action=\"ActionCompleted\"/></ZentSearchReply>",
         kQelFailed, kBrokenOff, -1},
        {"NulInAValue", Request::GetProperty,
         Envelope("ActionCompleted", QByteArray(values).replace("fr", "f" + kNul + "r")),
         kQelFailed, "The reply could not be read: ", 1},
        {"TruncatedCompleted", Request::FindMob, Cut(completed, "last"), kQelFailed, kBrokenOff, 2},
        {"TruncatedPartial", Request::FindMob,
         Cut(Envelope("ActionPartialResult", Rows(2, "x")), "</Result>"), kQelFailed, kBrokenOff,
         -1},
        {"TruncatedForAPlainFuture", Request::SetProperty,
         Cut(Envelope("ActionCompleted", ""), "</ZentSearchReply>"), kQelFailed, kBrokenOff, -1},
        {"TruncatedForARawXmlFuture", Request::SendXML,
         Cut(Envelope("ActionCompleted", "<Note>x</Note>"), "</Note>"), kQelFailed, kBrokenOff, 0},
        {"JunkAfterTheDocument", Request::GetStats, Envelope("ActionCompleted", "") + "<Second/>",
         kQelFailed, "The reply could not be read: Extra content at end of document.", -1},
        // Controls: whole documents, a terminator after one, and an error reply that reads well.
        {"WholeSearch", Request::FindMob, completed, kQelOk, nullptr, 3},
        {"WholeProperty", Request::GetProperty, Envelope("ActionCompleted", values), kQelOk,
         nullptr, 2},
        {"TerminatedProperty", Request::GetProperty, Envelope("ActionCompleted", values) + kNul,
         kQelOk, nullptr, 2},
        {"WholeRawXml", Request::SendXML, Envelope("ActionCompleted", "<Note>x</Note>"), kQelOk,
         nullptr, 1},
        {"ReadableError", Request::GetProperty,
         Envelope("Error", "<ErrorDescription>disk full</ErrorDescription>"), kQelFailed,
         "disk full", 0},
    };
}

// The script's rule is matched by this action, so it has to be the one the client writes for the
// request; otherwise the prepared frame would not be sent.
const char* ActionFor(Request request) {
    switch (request) {
    case Request::FindMob:
        return "Query";
    case Request::GetProperty:
        return "GetProperty";
    case Request::GetStats:
        return "GetStats";
    case Request::SetProperty:
        return "SetProperty";
    case Request::SendXML:
        return "Ask";
    }
    return "";
}

// What a test's requests draw from the module's counter stays far below this; every case gets
// ids of its own above it, so the frame the service sends can be written before the request.
constexpr int32_t kUnreadableIds = 3000000;

class UnreadableReply : public WorkerFixture, public ::testing::WithParamInterface<UnreadableCase> {
protected:
    // Issues the request so that it carries exactly the given id. SendXml takes the id as an
    // argument; the other calls draw theirs from the client's counter, which is therefore run up
    // first. For id 3000020 the loop stops once it has drawn 3000019, and the request gets the
    // next number. Returns an empty reference if the counter is already too far on.
    QelRef<Trel::ISearchFuture> Make(Request request, int32_t id) {
        QelRef<Trel::ISearchFuture> future;
        if (request == Request::SendXML) {
            return SendXml(id, ActionFor(request));
        }
        // Drawn by hand up to one short of the id, so the request itself takes it.
        for (uint32_t drawn = 0; drawn + 1 < static_cast<uint32_t>(id);) {
            drawn = m_Client->GetNextRequestId();
            // The counter cannot go back, so a draw that reaches the id itself already means the
            // request would get a later one.
            if (drawn + 1 > static_cast<uint32_t>(id)) {
                ADD_FAILURE() << "the request id counter is already past " << id;
                return future;
            }
        }
        switch (request) {
        case Request::FindMob:
            EXPECT_EQ(m_Client->FindMob("x", 1, future.put()), kQelOk);
            break;
        case Request::GetProperty:
            EXPECT_EQ(m_Client->GetProperty("P", future.put()), kQelOk);
            break;
        case Request::GetStats:
            EXPECT_EQ(m_Client->GetIndexStats(false, future.put()), kQelOk);
            break;
        case Request::SetProperty:
            EXPECT_EQ(m_Client->SetProperty("P", "v", future.put()), kQelOk);
            break;
        case Request::SendXML:
            break;
        }
        // The prepared frame carries this id in its header and its document, so any other number
        // would leave the request without its reply.
        EXPECT_EQ(future->GetRequestId(), static_cast<uint32_t>(id));
        return future;
    }
};

// Counts through the interface that belongs to the request kind. GetStats and SetProperty have
// nothing to count and give 0, so their rows use -1 to skip the check.
int ResultsOf(Request request, Trel::ISearchFuture* future) {
    const QelRef<Trel::ISearchFuture> held(future);
    uint32_t count = 0;
    if (request == Request::FindMob) {
        held.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture)
            ->GetResultCount(&count);
    } else if (request == Request::GetProperty) {
        held.query<Trel::ISearchClientGetPropertyFuture>(Trel::IID_ISearchClientGetPropertyFuture)
            ->GetValueCount(&count);
    } else if (request == Request::SendXML) {
        return Replies(future).size();
    }
    return static_cast<int>(count);
}

TEST_P(UnreadableReply, EndsTheRequestWithAClearErrorOrCompletesAWholeOne) {
    const UnreadableCase& c = GetParam();
    // Ids of the case's own, rising with its place in the table, as the counter only rises.
    const std::vector<UnreadableCase> cases = UnreadableCases();
    // The parameter does not know its own position, so it is looked up by name:
    // GetPropertyInvalidUtf8 is at index 2 and gets 3000020. The step of 10 keeps the cases' ids
    // apart.
    int32_t id = kUnreadableIds;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (std::string(cases[i].name) == c.name) {
            id += static_cast<int32_t>(i) * 10;
        }
    }
    QByteArray document = c.reply;
    // Must come before the header is built: the seven digits are longer than the "{id}" they
    // replace, and the header states the document's final size.
    document.replace("{id}", QByteArray::number(id));
    const QByteArray frame = TrelImpl::FrameHeader(id, document.size()) + document;
    // The frame travels as base64 because a JSON string cannot carry arbitrary bytes such as \xff.
    StartClient(
        kIndexerBin,
        Script(
            {Rule(QString::fromLatin1(ActionFor(c.request)),
                  {QJsonObject{{QStringLiteral("raw"), QString::fromLatin1(frame.toBase64())}}})}));
    QelRef<Trel::ISearchFuture> future = Make(c.request, id);
    ASSERT_TRUE(future);
    EXPECT_EQ(Outcome(future.get()), c.result);
    if (c.errorStart) {
        const QByteArray text = ErrorText(future.get());
        // Only the start is compared, so a row can name the kind of fault and leave open whatever
        // text follows.
        EXPECT_TRUE(text.startsWith(c.errorStart)) << text.toStdString();
    }
    if (c.results >= 0) {
        EXPECT_EQ(ResultsOf(c.request, future.get()), c.results);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableReply, ::testing::ValuesIn(UnreadableCases()),
                         CaseName());

// A "Poke" request makes the service send, first, a reply for the cancelled request 600.
QJsonObject PokeScript(const QString& replyForCancelled) {
    // Both ids are overridden because the step runs in answer to the poke, 601: the frame id
    // directs the reply to the query, and a different MessageID in the document would get it
    // dropped as a mismatch.
    const QJsonObject forCancelled =
        WithOption(WithOption(ReplyStep(replyForCancelled), QStringLiteral("frameId"), 600),
                   QStringLiteral("messageId"), 600);
    // The Query rule has no steps, so the query stays pending until the poke.
    return Script({Rule(QStringLiteral("Query"), {}),
                   Rule(QStringLiteral("Poke"),
                        {forCancelled, ReplyStep(QStringLiteral("ActionCompleted"))})});
}

// Both the id and the action are compared, since the query itself was also written under the same
// id.
int CancelFramesFor(const ServiceRecord& record, int32_t id) {
    int count = 0;
    for (const RecordedFrame& frame : record.frames) {
        count += (frame.id == id && ActionOf(frame) == QStringLiteral("Cancel")) ? 1 : 0;
    }
    return count;
}

// Shared opening of the cancel tests. CancelThenPoke uses fatal assertions, which leave only the
// helper itself, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
class WorkerCancel : public WorkerFixture {
protected:
    // Sends the query 600 and cancels it once the service has it; then a poke makes the service
    // send `replyForCancelled` for it, so the cancelled query is complete once the poke is.
    void CancelThenPoke(const QString& replyForCancelled, QelRef<Trel::ISearchFuture>* query) {
        StartClient(kIndexerBin, PokeScript(replyForCancelled));
        *query = SendXml(600, "Query");
        // Without this wait the cancel could catch the query still queued, and it would then never
        // be written at all.
        ASSERT_TRUE(WaitForFrame(600));
        ASSERT_EQ((*query)->Cancel(), kQelOk);
        QelRef<Trel::ISearchFuture> poke = SendXml(601, "Poke");
        ASSERT_EQ(Outcome(poke.get()), kQelOk);
        // A wait of zero is enough, because the service sends the query's reply ahead of the one
        // that completed the poke.
        EXPECT_EQ((*query)->WaitFor(0), kQelOk);
    }
};

TEST_F(WorkerCancel, APartialResultForACancelledRequestSendsOneCancel) {
    QelRef<Trel::ISearchFuture> query;
    ASSERT_NO_FATAL_FAILURE(CancelThenPoke(QStringLiteral("ActionPartialResult"), &query));
    // A reply that arrives after the cancel is not handed to the future.
    EXPECT_EQ(Replies(query.get()).size(), 0);
    // The Cancel is written after the query has already completed, so its arrival in the record
    // has to be waited for.
    ASSERT_TRUE(WaitForRecord([](const ServiceRecord& r) { return CancelFramesFor(r, 600) > 0; }));

    // The service's answer to the Cancel comes under id 600 too, and finds nothing pending.
    QelRef<Trel::ISearchFuture> after = SendXml(602, "GetStats");
    ASSERT_EQ(Outcome(after.get()), kQelOk);
    const ServiceRecord record = Record();
    // Counted after a later request has been answered, which gives a second Cancel time to show
    // up.
    EXPECT_EQ(CancelFramesFor(record, 600), 1);
    const QByteArray cancel = TrelImpl::BuildCancelDocument(kIndexerBin, 600);
    for (const RecordedFrame& frame : record.frames) {
        if (frame.id == 600 && ActionOf(frame) == QStringLiteral("Cancel")) {
            EXPECT_EQ(frame.document, cancel);
        }
    }
}

TEST_F(WorkerCancel, AFinalReplyForACancelledRequestSendsNoCancel) {
    QelRef<Trel::ISearchFuture> query;
    ASSERT_NO_FATAL_FAILURE(CancelThenPoke(QStringLiteral("ActionCompleted"), &query));
    // A cancel would have been written before the next request, so its frame would be here.
    QelRef<Trel::ISearchFuture> after = SendXml(602, "GetStats");
    ASSERT_EQ(Outcome(after.get()), kQelOk);
    // Makes sure the record has caught up to frame 602; a count of zero taken from an older record
    // would prove nothing.
    ASSERT_TRUE(WaitForFrame(602));
    EXPECT_EQ(CancelFramesFor(Record(), 600), 0);
}

} // namespace
