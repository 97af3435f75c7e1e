/*
 * Checks how a find future turns reply documents into a list of bin paths, and what its accessors
 * answer before and after completion. A test creates the future on a host, feeds it one or more
 * replies, signals completion and then reads the results back as host strings. The order matters:
 * until the signal is given, the result accessors answer kQelNotComplete. Most replies are built
 * from the same small column and row helpers, so a case differs from a plain reply just in the
 * part it is about.
 */
#include "FailingCreatorHost.h"
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"

#include <QList>
#include <QStringList>

#include <future>
#include <vector>

namespace {

using TrelImpl::CSearchClientFindMobFuture;

// The binpath column is listed second and has the lower id, so a parser that went by position
// instead of matching cid to the column's id would return names.
const char* const kColumns = "<Cols><Col id=\"4\" Type=\"name\"/><Col id=\"3\" Type=\"binpath\"/>"
                             "</Cols>";

QByteArray Completed(const QByteArray& payload) {
    return ReplyDocument("ActionCompleted", payload.constData());
}

// The texts go in unescaped, so they must already be valid inside XML, and as C strings they end
// at the first NUL byte.
QByteArray Row(const char* binPath, const char* name) {
    return QByteArray("<Mob><V cid=\"3\">") + binPath + "</V><V cid=\"4\">" + name + "</V></Mob>";
}

QelRef<CSearchClientFindMobFuture> NewFindMobFuture(IQelUnknown* host) {
    return CreateFutureAs<CSearchClientFindMobFuture, Trel::ISearchClientFindMobFuture>(
        TrelImpl::CreateFindMobFuture, host, Trel::IID_ISearchClientFindMobFuture);
}

// The future must have been signalled, or the count is refused and the list comes back empty with
// a test failure.
QStringList Results(CSearchClientFindMobFuture* future) {
    QStringList values;
    uint32_t count = 0;
    EXPECT_EQ(future->GetResultCount(&count), kQelOk);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t kind = 0;
        QelRef<IQelHostString> value;
        EXPECT_EQ(future->GetResult(i, &kind, value.put()), kQelOk);
        EXPECT_EQ(kind, 1u);
        values << QString::fromUtf8(TextOf(value));
    }
    return values;
}

// One row of the parsing table: the replies are given in order to a single future, and the
// expectations hold after its completion.
struct ReplyCase {
    const char* name;
    std::vector<QByteArray> replies;
    QStringList expected;
    QelResult resultCode;
    QelResult given = kQelOk; // what SetReplyXML answers for the last reply
};

// Two cases are made by damaging a good document. The broken-off one ends right before "/bins/b",
// inside an open value, so the second row yields nothing. The NUL one replaces "/b<" with the
// three bytes '/', NUL, '<'; the explicit size of 3 keeps the NUL, and "/bins/a" is not hit
// because "/b" is followed by "i" there.
std::vector<ReplyCase> ReplyCases() {
    const QByteArray twoRows = QByteArray(kColumns) + Row("/bins/a", "a") + Row("/bins/b", "b");
    return {
        {"binpath values in row order", {Completed(twoRows)}, {"/bins/a", "/bins/b"}, kQelOk},
        {"empty value gives no result",
         {Completed(QByteArray(kColumns) + Row("", "x") + Row("/bins/b", "b"))},
         {"/bins/b"},
         kQelOk},
        {"value before any row is not looked at",
         {Completed(QByteArray(kColumns) + "<V cid=\"3\">/loose</V>" + Row("/bins/a", "a"))},
         {"/bins/a"},
         kQelOk},
        {"columns carry over to the next reply",
         {ReplyDocument("ActionPartialResult",
                        (QByteArray(kColumns) + Row("/p/1", "1")).constData()),
          Completed(Row("/p/2", "2"))},
         {"/p/1", "/p/2"},
         kQelOk},
        {"rows without a binpath column",
         {Completed("<Cols><Col id=\"3\" Type=\"name\"/></Cols>" + Row("/bins/a", "a"))},
         {},
         kQelOk},
        {"column id that is not a number",
         {Completed("<Cols><Col id=\"x3\" Type=\"binpath\"/></Cols>" + Row("/bins/a", "a"))},
         {},
         kQelOk},
        {"error reply stores nothing",
         {ReplyDocument("Error", twoRows.constData())},
         {},
         kQelFailed},
        {"other action changes nothing",
         {ReplyDocument("MessageReceived", twoRows.constData())},
         {},
         kQelNotComplete},
        {"missing action changes nothing",
         {"<ZentSearchReply MessageID=\"7\"><Result>" + twoRows + "</Result></ZentSearchReply>"},
         {},
         kQelNotComplete},
        {"broken-off document keeps what was read and fails",
         {Completed(twoRows).left(Completed(twoRows).indexOf("/bins/b"))},
         {"/bins/a"},
         kQelFailed,
         kQelFailed},
        {"invalid UTF-8 in a value fails",
         {Completed(QByteArray(kColumns) + Row("/bins/\xff", "a"))},
         {},
         kQelFailed,
         kQelFailed},
        {"NUL byte in a value fails",
         {Completed(QByteArray(kColumns) + Row("/bins/a", "a") + Row("/b", "b"))
              .replace("/b<", QByteArray("/\0<", 3))},
         {"/bins/a"},
         kQelFailed,
         kQelFailed},
        {"empty document", {QByteArray("")}, {}, kQelNotComplete},
    };
}

} // namespace

TEST(FindMobFuture, ParsesTheBinPathColumnOfEveryRow) {
    QelRef<IQelUnknown> host = NewHost();
    for (const ReplyCase& c : ReplyCases()) {
        SCOPED_TRACE(c.name);
        QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
        for (size_t i = 0; i < c.replies.size(); ++i) {
            // Only the last reply may be refused; with two replies the first has to answer kQelOk
            // whatever the case expects at the end.
            EXPECT_EQ(GiveReply(future, c.replies[i]),
                      i + 1 == c.replies.size() ? c.given : kQelOk);
        }
        // Signalling does not set a result code by itself: the cases whose reply has no effect
        // still expect kQelNotComplete from GetResultCode afterwards.
        Complete(future);
        EXPECT_EQ(Results(future.get()), c.expected);
        EXPECT_EQ(future->GetResultCode(), c.resultCode);
    }
}

// The values as the host strings hold them, byte for byte.
QList<QByteArray> ResultBytes(CSearchClientFindMobFuture* future) {
    QList<QByteArray> values;
    uint32_t count = 0;
    EXPECT_EQ(future->GetResultCount(&count), kQelOk);
    for (uint32_t i = 0; i < count; ++i) {
        QelRef<IQelHostString> value;
        // The kind is optional: a null pointer for it must not stop the value from being handed
        // out.
        EXPECT_EQ(future->GetResult(i, nullptr, value.put()), kQelOk);
        values << TextOf(value);
    }
    return values;
}

// Values of every size, over several replies, come back byte for byte and in order: thousands
// of small ones that fill one block after another, values beside the 64 KiB line between a
// shared block and one of their own, and text beyond ASCII.
TEST(FindMobFuture, KeepsEveryValueWholeWhateverItsSize) {
    QelRef<IQelUnknown> host = NewHost();
    QList<QByteArray> expected;
    QByteArray rows;
    const auto add = [&](const QByteArray& value) {
        rows += Row(value.constData(), "n");
        expected << value;
    };
    for (int i = 0; i < 3000; ++i) {
        // The padding runs from 0 to 96 bytes, so the small values vary in length and do not fill
        // a block evenly. The space after \xa9 also ends the hex escape.
        add("/bins/Caf\xc3\xa9 " + QByteArray::number(i) + QByteArray(i % 97, 'x'));
        if (i == 1000) {
            // The lengths 65535, 65536 and 70000 lie just below, on and above the line. They come
            // between small values, so the small ones after them must still be stored and ordered
            // correctly.
            add(QByteArray(64 * 1024 - 1, 's'));
            add(QByteArray(64 * 1024, 'l'));
            add(QByteArray(70000, 'm'));
        }
    }
    // Splits at the first row start after the middle, so no row is cut in two. The second half is
    // sent without columns and depends on those of the first reply.
    const int half = rows.indexOf("<Mob>", rows.size() / 2);
    QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
    EXPECT_EQ(GiveReply(future, ReplyDocument("ActionPartialResult",
                                              (kColumns + rows.left(half)).constData())),
              kQelOk);
    EXPECT_EQ(GiveReply(future, Completed(rows.mid(half))), kQelOk);
    Complete(future);
    EXPECT_EQ(ResultBytes(future.get()), expected);
}

// The parser reads up to the terminator but never past `length`; a length that cuts the
// document short fails the request with what was read so far kept.
TEST(FindMobFuture, NeverReadsPastTheGivenLength) {
    QelRef<IQelUnknown> host = NewHost();
    const QByteArray document = Completed(QByteArray(kColumns) + Row("/a", "a") + Row("/b", "b"));
    QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
    // A vector has no terminator behind its last byte, unlike a QByteArray.
    const std::vector<char> unterminated(document.begin(), document.end());
    // The second row is still in the buffer right behind the cut, so a parser that ignored the
    // length would return "/b" as well.
    const uint32_t firstRowOnly = static_cast<uint32_t>(document.indexOf("<Mob><V cid=\"3\">/b"));
    EXPECT_EQ(future->SetReplyXML(unterminated.data(), firstRowOnly), kQelFailed);
    Complete(future);
    EXPECT_EQ(Results(future.get()), QStringList{"/a"});
    EXPECT_EQ(future->GetResultCode(), kQelFailed);
    EXPECT_EQ(future->SetReplyXML(nullptr, 10), kQelInvalidArgument);
}

TEST(FindMobFuture, AccessorsCheckInTheirOrder) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
    uint32_t count = 9;
    uint16_t kind = 9;
    QelRef<IQelHostString> value;
    // The null check comes before the completion check: this future is still pending, yet the
    // answer is not kQelNotComplete.
    EXPECT_EQ(future->GetResultCount(nullptr), kQelInvalidArgument);
    EXPECT_EQ(future->GetResultCount(&count), kQelNotComplete);
    EXPECT_EQ(future->GetResult(0, &kind, value.put()), kQelNotComplete);
    EXPECT_EQ(count, 9u);

    GiveReply(future, Completed(QByteArray(kColumns) + Row("/bins/a", "a")));
    Complete(future);
    // One result means index 0 is the last valid one; a refused index leaves the kind at its old
    // value.
    EXPECT_EQ(future->GetResult(1, &kind, value.put()), kQelInvalidArgument);
    EXPECT_EQ(kind, 9u);
    // Without a place for the value, the call still succeeds and gives the kind.
    EXPECT_EQ(future->GetResult(0, &kind, nullptr), kQelOk);
    EXPECT_EQ(kind, 1u);
}

TEST(FindMobFuture, AFailedHandOutWritesNoKind) {
    const struct {
        FailingCreatorHost::Mode mode;
        QelResult expected;
    } cases[] = {{FailingCreatorHost::Mode::NullCreator, kQelNullPointer},
                 {FailingCreatorHost::Mode::NoCreator, kQelNullPointer},
                 {FailingCreatorHost::Mode::CreateFails, kQelOutOfMemory}};
    for (const auto& c : cases) {
        // The host fails with kQelOutOfMemory in each mode that uses the code, which shows where
        // it is passed on: a failed CreateObject reaches the caller as it is, while a failed query
        // for the creator becomes kQelNullPointer.
        QelRef<FailingCreatorHost> host = FailingCreatorHost::New(c.mode, kQelOutOfMemory);
        QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
        GiveReply(future, Completed(QByteArray(kColumns) + Row("/bins/a", "a")));
        Complete(future);
        uint16_t kind = 9;
        QelRef<IQelHostString> value;
        EXPECT_EQ(future->GetResult(0, &kind, value.put()), c.expected);
        EXPECT_EQ(kind, 9u);
        EXPECT_FALSE(value);
    }
}

TEST(FindMobFuture, QueryIsReadableInAnyState) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
    // The future is never completed here, and the text has non-ASCII letters and a '>' that must
    // come back unescaped.
    future->SetQuery("Größe > 3");
    ExpectHostText(future.get(), &CSearchClientFindMobFuture::GetQuery, "Größe > 3");
}

// The worker parses and signals on its thread; the host waits and reads without any lock.
TEST(FindMobFuture, ResultsArePublishedByTheCompletionSignal) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientFindMobFuture> future = NewFindMobFuture(host.get());
    QByteArray rows;
    for (int i = 0; i < 100; ++i) {
        rows += Row(QByteArray("/bins/" + QByteArray::number(i)).constData(), "n");
    }
    // The lambda refers to locals of the test. If the assertion below leaves early, the destructor
    // of `worker` waits for the thread, and it runs before those locals go because `worker` is
    // declared after them.
    std::future<void> worker = std::async(std::launch::async, [&] {
        GiveReply(future, Completed(kColumns + rows));
        Complete(future);
    });
    EXPECT_EQ(future->Wait(), kQelOk);
    const QStringList results = Results(future.get());
    ASSERT_EQ(results.size(), 100);
    EXPECT_EQ(results.last(), "/bins/99");
    worker.get();
}
