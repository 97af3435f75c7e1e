#include "Implementation/Orm/TrelSearch/Client/ReplyDispatcher.h"

#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"
#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "tests/Support/CaseTable.h"
#include "tests/WorkerPieces/PieceSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using TrelImpl::ClientMessage;
using TrelImpl::PendingRequests;
using TrelImpl::ReplyDispatcher;
using namespace TrelPieces;

namespace {

constexpr int32_t kId = 7;
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

QByteArray Reply(const char* action, const QByteArray& payload = {}, const char* id = "7") {
    return kDecl + "<ZentSearchReply MessageID=\"" + id + "\"><Result Action=\"" + action + "\">" +
           payload + "</Result></ZentSearchReply>";
}

const QByteArray kCols = "<Col id=\"3\" Type=\"binpath\"/>";
const QByteArray kRowA = "<Mob><V cid=\"3\">/bins/a</V><V cid=\"4\">a</V></Mob>";
const QByteArray kRowB = "<Mob><V cid=\"3\">/bins/b</V></Mob>";
const QByteArray kBins = "<Bin NumAudio=\"2\" NumIndexed=\"1\">Dailies</Bin>";

enum class Kind { Plain, Search, Stats, Raw };

QelCreateInstanceFn CreatorOf(Kind kind) {
    switch (kind) {
    case Kind::Search:
        return &TrelImpl::CreateFindMobFuture;
    case Kind::Stats:
        return &TrelImpl::CreateGetIndexStatsFuture;
    case Kind::Raw:
        return &TrelImpl::CreateSendXMLFuture;
    case Kind::Plain:
        break;
    }
    return &TrelImpl::CreateSearchFuture;
}

// The payload items the future holds once complete: results, bin records or kept replies.
int ItemsOf(Kind kind, const QelRef<Trel::ISearchFuture>& future) {
    uint32_t count = 0;
    switch (kind) {
    case Kind::Search:
        future.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture)
            ->GetResultCount(&count);
        break;
    case Kind::Stats:
        future
            .query<Trel::ISearchClientGetIndexStatsFuture>(
                Trel::IID_ISearchClientGetIndexStatsFuture)
            ->GetBinCount(&count);
        break;
    case Kind::Raw: {
        auto raw =
            future.query<Trel::ISearchClientSendXMLFuture>(Trel::IID_ISearchClientSendXMLFuture);
        QelRef<IQelHostString> reply;
        while (raw->TakeReply(reply.put()) == kQelOk) {
            ++count;
        }
        break;
    }
    case Kind::Plain:
        break;
    }
    return static_cast<int>(count);
}

struct Case {
    const char* name;
    Kind kind;
    std::vector<QByteArray> replies; // dispatched under kId, in order
    bool cancelled;
    bool complete;
    QelResult code;        // once complete
    const char* errorText; // start of the error description, once complete
    int items;
    int cancelsWritten;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"CompletedPlain", Kind::Plain, {Reply("ActionCompleted")}, false, true, kQelOk, "", 0, 0},
    {"PartialThenCompletedSearch",
     Kind::Search,
     {Reply("ActionPartialResult", kCols + kRowA), Reply("ActionCompleted", kRowB)},
     false,
     true,
     kQelOk,
     "",
     2,
     0},
    {"PartialLeavesItOpen",
     Kind::Search,
     {Reply("ActionPartialResult", kCols + kRowA)},
     false,
     false,
     kQelOk,
     "",
     0,
     0},
    {"MessageReceivedLeavesItOpen",
     Kind::Plain,
     {Reply("MessageReceived")},
     false,
     false,
     kQelOk,
     "",
     0,
     0},
    {"ErrorWithDescription",
     Kind::Stats,
     {Reply("Error", "<ErrorDescription>no such bin</ErrorDescription>")},
     false,
     true,
     kQelFailed,
     "no such bin",
     0,
     0},
    {"ErrorWithoutDescription", Kind::Plain, {Reply("Error")}, false, true, kQelFailed, "", 0, 0},
    {"AnyOtherActionClosesWithWhatItHolds",
     Kind::Plain,
     {Reply("Done")},
     false,
     true,
     kQelNotComplete,
     "",
     0,
     0},
    {"OtherRequestsIdIsDropped",
     Kind::Plain,
     {Reply("ActionCompleted", {}, "8")},
     false,
     false,
     kQelOk,
     "",
     0,
     0},
    {"NoEnvelopeIsDropped", Kind::Plain, {kDecl + "<Other/>"}, false, false, kQelOk, "", 0, 0},
    {"NoActionIsDropped", Kind::Plain, {Reply("")}, false, false, kQelOk, "", 0, 0},
    {"EmptyFrameIsDropped", Kind::Plain, {QByteArray()}, false, false, kQelOk, "", 0, 0},
    {"UnreadableEnvelopeFails",
     Kind::Plain,
     {kDecl + "<ZentSearchReply MessageID=\"7\"><Res"},
     false,
     true,
     kQelFailed,
     "The reply could not be read",
     0,
     0},
    {"UnreadablePayloadFailsTheParser",
     Kind::Search,
     {kDecl + "<ZentSearchReply MessageID=\"7\"><Result Action=\"ActionPartialResult\">" + kCols +
      "<Mob><V cid=\"3\">/bins/a</V"},
     false,
     true,
     kQelFailed,
     "The reply could not be read",
     0,
     0},
    {"UnreadableRawReplyFails",
     Kind::Raw,
     {kDecl + "<ZentSearchReply MessageID=\"7\"><Result Action=\"ActionCompleted\"><x>"},
     false,
     true,
     kQelFailed,
     "The reply could not be read",
     0,
     0},
    {"RawRepliesAreKeptWhole",
     Kind::Raw,
     {Reply("ActionPartialResult", "<a/>"), Reply("ActionCompleted")},
     false,
     true,
     kQelOk,
     "",
     2,
     0},
    // The "Result" before the envelope is the one a statistics future looks for: such a reply
    // is read from its start, as SetReplyXML reads it.
    {"NestedEnvelopeIsReadFromTheStart",
     Kind::Stats,
     {kDecl +
      "<Outer><Result Action=\"Other\"/><ZentSearchReply MessageID=\"7\">"
      "<Result Action=\"ActionCompleted\">" +
      kBins + "</Result></ZentSearchReply></Outer>"},
     false,
     true,
     kQelNotComplete,
     "",
     0,
     0},
    {"StatsCompleted",
     Kind::Stats,
     {Reply("ActionCompleted", kBins)},
     false,
     true,
     kQelOk,
     "",
     1,
     0},
    {"CancelledPartialTellsTheServiceToStop",
     Kind::Search,
     {Reply("ActionPartialResult", kCols + kRowA), Reply("ActionCompleted", kRowB)},
     true,
     true,
     kQelNotComplete,
     "",
     0,
     1},
    {"CancelledFinalSendsNoCancel",
     Kind::Plain,
     {Reply("ActionCompleted")},
     true,
     true,
     kQelNotComplete,
     "",
     0,
     0},
    {"CancelledWithAnyReplyCloses",
     Kind::Plain,
     {kDecl + "<Other/>"},
     true,
     true,
     kQelNotComplete,
     "",
     0,
     0},
};

class ReplyDispatcherTable : public ::testing::TestWithParam<Case> {};

// Plain replies are read by the strict reader unless `strict` is false; every reply then gives
// the outcome its case names.
void CheckOutcome(const Case& c, bool strict) {
    PendingRequests requests(nullptr, 1 << 20);
    std::vector<QByteArray> written;
    ReplyDispatcher dispatcher(requests, [&](ClientMessage& message) {
        written.push_back(message.data);
        return true;
    });
    dispatcher.SetIndexerKind(TrelImpl::kIndexerBin);
    dispatcher.SetStrictReading(strict);
    QelRef<Trel::ISearchFuture> future = NewFutureWithId(kId, CreatorOf(c.kind));
    ASSERT_TRUE(requests.Enqueue(ClientMessage(future.get(), QByteArray("<request/>")), false));
    if (c.cancelled) {
        future->Cancel();
    }
    for (const QByteArray& reply : c.replies) {
        dispatcher.Dispatch(kId, reply);
    }
    ASSERT_EQ(IsComplete(future.get()), c.complete);
    EXPECT_EQ(static_cast<bool>(requests.Find(kId)), !c.complete)
        << "a closed request waits no more, an open one does";
    ASSERT_EQ(static_cast<int>(written.size()), c.cancelsWritten);
    for (const QByteArray& document : written) {
        EXPECT_EQ(document, TrelImpl::RequestDocument::Cancel(TrelImpl::kIndexerBin, kId));
    }
    if (!c.complete) {
        return;
    }
    EXPECT_EQ(future->GetResultCode(), c.code);
    EXPECT_TRUE(ErrorText(future.get()).startsWith(c.errorText)) << ErrorText(future.get()).data();
    EXPECT_EQ(ItemsOf(c.kind, future), c.items);
}

TEST_P(ReplyDispatcherTable, DecidesTheOutcomeOnce) {
    CheckOutcome(GetParam(), true);
}

TEST_P(ReplyDispatcherTable, DecidesTheSameOutcomeWithTheQtReaderAlone) {
    CheckOutcome(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyDispatcherTable, ::testing::ValuesIn(kCases),
                         TrelTest::CaseName());

TEST(ReplyDispatcher, RepliesForNoPendingRequestAreDropped) {
    PendingRequests requests(nullptr, 1 << 20);
    int writes = 0;
    ReplyDispatcher dispatcher(requests, [&](ClientMessage&) {
        ++writes;
        return true;
    });
    dispatcher.Dispatch(kId, Reply("ActionPartialResult"));
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(requests.HasPending());
}

} // namespace
