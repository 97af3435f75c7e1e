// The framer on its own: byte sequences fed in chosen pieces, and the frames (or the break) that
// come out.

#include "Implementation/Orm/TrelSearch/Client/ReplyFramer.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "tests/Support/CaseTable.h"

#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TrelImpl::ReplyFramer;

QByteArray Frame(int32_t id, const QByteArray& document) {
    return TrelImpl::FrameHeader(id, document.size()) + document;
}

using Frames = std::vector<std::pair<int32_t, QByteArray>>;

struct FramerCase {
    const char* name;
    QByteArray stream;
    std::vector<int> pieces; // sizes fed one after the other; the rest in one piece; {1}: bytewise
    Frames expected;
    bool broken;
    int32_t brokenLength;
};

void PrintTo(const FramerCase& c, std::ostream* out) {
    *out << c.name;
}

const QByteArray kDoc = "<ZentSearchReply MessageID=\"5\"/>";
constexpr int32_t kSmallLimit = 1024;

std::vector<FramerCase> FramerCases() {
    const QByteArray two = Frame(5, kDoc) + Frame(6, "<b/>");
    return {
        {"OneFrameWhole", Frame(5, kDoc), {}, {{5, kDoc}}, false, 0},
        {"HeaderSplitThreeThenFive", Frame(5, kDoc), {3, 5}, {{5, kDoc}}, false, 0},
        {"TwoFramesInOneChunk", two, {}, {{5, kDoc}, {6, "<b/>"}}, false, 0},
        {"TwoFramesCutInsideTheSecondHeader",
         two,
         {kDoc.size() + 10},
         {{5, kDoc}, {6, "<b/>"}},
         false,
         0},
        {"ZeroLengthFrame", Frame(7, {}) + Frame(8, "<c/>"), {}, {{7, {}}, {8, "<c/>"}}, false, 0},
        // Whole at its header: handed on without waiting for bytes of a later frame.
        {"ZeroLengthFrameWithNothingAfterIt", Frame(7, {}), {}, {{7, {}}}, false, 0},
        {"ByteByByte", two, {1}, {{5, kDoc}, {6, "<b/>"}}, false, 0},
        {"NegativeLength", TrelImpl::FrameHeader(5, -1) + "xyz", {}, {}, true, -1},
        {"HugeLength", TrelImpl::FrameHeader(5, 0x47415242) + "AGE!", {}, {}, true, 0x47415242},
        {"JustOverTheLimit",
         TrelImpl::FrameHeader(5, kSmallLimit + 1),
         {},
         {},
         true,
         kSmallLimit + 1},
        {"AtTheLimit",
         Frame(5, QByteArray(kSmallLimit, 'x')),
         {100},
         {{5, QByteArray(kSmallLimit, 'x')}},
         false,
         0},
        {"FrameAfterABreakIsNotRead",
         Frame(5, kDoc) + TrelImpl::FrameHeader(6, -5) + Frame(7, kDoc),
         {},
         {{5, kDoc}},
         true,
         -5},
        {"IdsAreSignedBigEndian", Frame(-2, kDoc), {2, 2, 2, 2}, {{-2, kDoc}}, false, 0},
    };
}

// Feeds the stream as the worker does: a piece at a time, each piece offered until the framer
// takes no more of it, every whole frame taken as soon as it is there.
Frames FeedInPieces(ReplyFramer& framer, const FramerCase& c) {
    Frames frames;
    std::vector<int> sizes = c.pieces;
    int offset = 0;
    size_t next = 0;
    while (offset < c.stream.size()) {
        int size = c.stream.size() - offset;
        if (sizes == std::vector<int>{1}) {
            size = 1;
        } else if (next < sizes.size()) {
            size = qMin(size, sizes[next++]);
        }
        QByteArray piece = c.stream.mid(offset, size);
        offset += size;
        int used = 0;
        for (;;) {
            const int64_t taken = framer.Feed(piece.constData() + used, piece.size() - used);
            used += static_cast<int>(taken);
            if (framer.HasFrame()) {
                ReplyFramer::Frame frame = framer.TakeFrame();
                frames.emplace_back(frame.id, frame.document);
                continue;
            }
            if (taken == 0 || used == piece.size()) {
                break;
            }
        }
        if (framer.IsBroken()) {
            break;
        }
    }
    return frames;
}

class ReplyFramerTest : public ::testing::TestWithParam<FramerCase> {};

TEST_P(ReplyFramerTest, CutsTheStreamIntoItsFrames) {
    const FramerCase& c = GetParam();
    ReplyFramer framer(kSmallLimit);
    const Frames frames = FeedInPieces(framer, c);
    EXPECT_EQ(frames, c.expected);
    EXPECT_EQ(framer.IsBroken(), c.broken);
    if (c.broken) {
        EXPECT_EQ(framer.BrokenLength(), c.brokenLength);
        EXPECT_EQ(framer.Wanted(), 0);
        EXPECT_EQ(framer.Feed("x", 1), 0);
    } else {
        EXPECT_FALSE(framer.InFrame());
        EXPECT_EQ(framer.Wanted(), TrelImpl::kFrameHeaderSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplyFramerTest, ::testing::ValuesIn(FramerCases()),
                         TrelTest::CaseName());

TEST(ReplyFramer, HoldsOnlyTheFrameItGathers) {
    ReplyFramer framer;
    const QByteArray two = Frame(5, kDoc) + Frame(6, "<b/>");
    // Offered everything, it takes the first frame's bytes and no more.
    EXPECT_EQ(framer.Feed(two.constData(), two.size()), TrelImpl::kFrameHeaderSize);
    EXPECT_TRUE(framer.InFrame());
    EXPECT_EQ(framer.Feed(two.constData() + 8, two.size() - 8), kDoc.size());
    EXPECT_TRUE(framer.HasFrame());
    EXPECT_FALSE(framer.InFrame());
    EXPECT_EQ(framer.Feed(two.constData() + 8 + kDoc.size(), 4), 0);
    EXPECT_EQ(framer.TakeFrame().document, kDoc);
}

// Straight from a device: before the header nothing is read, the document takes only its own
// bytes (the next frame stays in the device), and however the bytes come it ends in a buffer of
// exactly its length.
TEST(ReplyFramer, ReadsADocumentFromADeviceIntoABufferOfItsLength) {
    const QByteArray large(300 * 1024 + 5, 'd');
    for (const int piece : {1, 4000, 70 * 1024, 400 * 1024}) {
        SCOPED_TRACE(piece);
        QByteArray stream = Frame(4, large) + Frame(5, kDoc);
        QBuffer device(&stream);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        // A device that has only `piece` more bytes each time round.
        QByteArray arrived;
        QBuffer pieces(&arrived);
        ASSERT_TRUE(pieces.open(QIODevice::ReadWrite));
        ReplyFramer framer;
        EXPECT_EQ(framer.FeedFrom(device), 0);
        char header[TrelImpl::kFrameHeaderSize];
        ASSERT_EQ(device.read(header, sizeof header), TrelImpl::kFrameHeaderSize);
        framer.Feed(header, sizeof header);
        int64_t taken = 0;
        while (!framer.HasFrame()) {
            const qint64 at = pieces.pos();
            pieces.seek(arrived.size());
            pieces.write(device.read(piece));
            pieces.seek(at);
            const int64_t took = framer.FeedFrom(pieces);
            ASSERT_GT(took, 0);
            taken += took;
        }
        EXPECT_EQ(taken, large.size());
        EXPECT_EQ(framer.FeedFrom(pieces), 0);
        ReplyFramer::Frame frame = framer.TakeFrame();
        EXPECT_EQ(frame.document, large);
        EXPECT_EQ(frame.document.capacity(), large.size());
        // What was read past the document is the next frame's, byte for byte.
        EXPECT_EQ(pieces.readAll() + device.readAll(), Frame(5, kDoc));
    }
}

TEST(ReplyFramer, ResetForgetsAHalfFrameAndABreak) {
    ReplyFramer framer;
    const QByteArray half = Frame(5, kDoc).left(12);
    framer.Feed(half.constData(), half.size());
    EXPECT_TRUE(framer.InFrame());
    framer.Reset();
    EXPECT_FALSE(framer.InFrame());
    const QByteArray broken = TrelImpl::FrameHeader(5, -1);
    framer.Feed(broken.constData(), broken.size());
    EXPECT_TRUE(framer.IsBroken());
    framer.Reset();
    const QByteArray whole = Frame(6, kDoc);
    EXPECT_EQ(framer.Feed(whole.constData(), whole.size()), TrelImpl::kFrameHeaderSize);
    EXPECT_EQ(framer.Feed(whole.constData() + 8, whole.size() - 8), kDoc.size());
    EXPECT_EQ(framer.TakeFrame().id, 6);
}

} // namespace
