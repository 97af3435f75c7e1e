/*
 * Checks how an index-stats future turns reply XML into per-bin records and when its accessors
 * refuse a call. A table pairs replies with the records and codes they must lead to, and the
 * shared ExpectEachReplyCase runs it with a factory and a function that reads the records back. A
 * second test takes one future by hand from pending to completed, because the accessors answer
 * differently in those two states.
 */
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"

#include <QString>

#include <vector>

namespace {

using TrelImpl::CSearchClientGetIndexStatsFuture;

struct Record {
    QString binName;
    uint32_t numAudio;
    uint32_t numIndexed;
    bool operator==(const Record& other) const {
        return binName == other.binName && numAudio == other.numAudio &&
               numIndexed == other.numIndexed;
    }
};

// GoogleTest picks this up by argument-dependent lookup, so a failed comparison prints "Dailies
// 12/10" rather than raw bytes.
void PrintTo(const Record& r, std::ostream* os) {
    *os << r.binName.toStdString() << " " << r.numAudio << "/" << r.numIndexed;
}

QelRef<CSearchClientGetIndexStatsFuture> NewStatsFuture(IQelUnknown* host) {
    return CreateFutureAs<CSearchClientGetIndexStatsFuture, Trel::ISearchClientGetIndexStatsFuture>(
        TrelImpl::CreateGetIndexStatsFuture, host, Trel::IID_ISearchClientGetIndexStatsFuture);
}

std::vector<Record> Records(CSearchClientGetIndexStatsFuture* future) {
    std::vector<Record> records;
    uint32_t count = 0;
    // The future has to be complete by now: a pending one answers kQelNotComplete, which fails
    // here.
    EXPECT_EQ(future->GetBinCount(&count), kQelOk);
    for (uint32_t i = 0; i < count; ++i) {
        const char16_t* name = nullptr;
        Record r{{}, 0, 0};
        EXPECT_EQ(future->GetBinStats(i, &name, &r.numAudio, &r.numIndexed), kQelOk);
        // Without a length fromUtf16 reads up to the terminating zero. It copies the text, so the
        // record does not depend on how long the future keeps the name.
        r.binName = QString::fromUtf16(name);
        records.push_back(r);
    }
    return records;
}

// The two codes are independent: a partial reply is accepted with kQelOk while resultCode stays
// kQelNotComplete.
struct StatsCase {
    const char* name;
    QByteArray reply;
    std::vector<Record> expected;
    QelResult resultCode;
    QelResult given = kQelOk; // what SetReplyXML answers
};

std::vector<StatsCase> StatsCases() {
    // The second bin swaps its attributes and has a non-ASCII name, so numbers must be found by
    // attribute name and the text decoded as UTF-8.
    const char* twoBins = "<Bin NumAudio=\"12\" NumIndexed=\"10\">Dailies</Bin>"
                          "<Bin NumIndexed=\"3\" NumAudio=\"4\">Bänder</Bin>";
    // A NumIndexed of -2 wraps to 0xFFFFFFFE (2^32 - 2), while a missing or unreadable number
    // gives 0. The broken-off row cuts just before the second Bin, so the finished "Dailies"
    // record stays although both codes are kQelFailed.
    return {
        {"records in reply order",
         ReplyDocument("ActionCompleted", twoBins),
         {{"Dailies", 12, 10}, {QString::fromUtf8("Bänder"), 4, 3}},
         kQelOk},
        {"absent, negative and unreadable numbers",
         ReplyDocument("ActionCompleted",
                       "<Bin NumIndexed=\"-2\">A</Bin><Bin NumAudio=\"x\">B</Bin>"),
         {{"A", 0, 0xFFFFFFFEu}, {"B", 0, 0}},
         kQelOk},
        {"partial reply adds nothing",
         ReplyDocument("ActionPartialResult", twoBins),
         {},
         kQelNotComplete},
        {"error reply stores nothing", ReplyDocument("Error", twoBins), {}, kQelFailed},
        {"result without envelope still counts",
         QByteArray("<Result Action=\"ActionCompleted\"><Bin>Solo</Bin></Result>"),
         {{"Solo", 0, 0}},
         kQelOk},
        {"no result element",
         QByteArray("<ZentSearchReply><Bin>X</Bin></ZentSearchReply>"),
         {},
         kQelNotComplete},
        {"broken-off document keeps what was read and fails",
         ReplyDocument("ActionCompleted", twoBins)
             .left(ReplyDocument("ActionCompleted", twoBins).indexOf("<Bin NumIndexed")),
         {{"Dailies", 12, 10}},
         kQelFailed,
         kQelFailed},
        {"broken partial reply fails",
         ReplyDocument("ActionPartialResult", "<Bin>\xc3</Bin>"),
         {},
         kQelFailed,
         kQelFailed},
    };
}

} // namespace

TEST(GetIndexStatsFuture, ReadsOneRecordPerBinOfACompletedReply) {
    ExpectEachReplyCase(StatsCases(), NewStatsFuture, Records);
}

TEST(GetIndexStatsFuture, AccessorsCheckInTheirOrder) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientGetIndexStatsFuture> future = NewStatsFuture(host.get());
    uint32_t count = 9;
    EXPECT_EQ(future->GetBinCount(nullptr), kQelInvalidArgument);
    EXPECT_EQ(future->GetBinCount(&count), kQelNotComplete);
    // Completion is checked before the index, and null out pointers are no reason for refusal in
    // GetBinStats.
    EXPECT_EQ(future->GetBinStats(0, nullptr, nullptr, nullptr), kQelNotComplete);
    EXPECT_EQ(future->SetReplyXML(nullptr, 0), kQelInvalidArgument);

    GiveReply(future, ReplyDocument("ActionCompleted", "<Bin NumAudio=\"1\">One</Bin>"));
    Complete(future);
    uint32_t audio = 9;
    // With one bin stored, index 1 is just past the end, and audio must keep its 9.
    EXPECT_EQ(future->GetBinStats(1, nullptr, &audio, nullptr), kQelInvalidArgument);
    EXPECT_EQ(audio, 9u);
    EXPECT_EQ(future->GetBinStats(0, nullptr, &audio, nullptr), kQelOk);
    EXPECT_EQ(audio, 1u);
}
