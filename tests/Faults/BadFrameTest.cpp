// Bad frames on a working connection: each case answers one request with something broken and
// says what that request ends with and whether the connection had to be made again. In every
// case the client goes on working afterwards.

#include "tests/Support/CaseTable.h"
#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

// Far above the ids the module's counter hands out while a test runs.
constexpr int32_t kVictim = 1000900;
constexpr int32_t kNobody = 1123456;
const QByteArray kConnectionLost = "The connection to the indexer service was lost";

QJsonObject Completed() {
    return ReplyStep(QStringLiteral("ActionCompleted"));
}

QJsonObject With(QJsonObject step, const char* key, const QJsonValue& value) {
    step.insert(QString::fromLatin1(key), value);
    return step;
}

QJsonObject Raw(const QByteArray& bytes) {
    return Step("raw", QString::fromLatin1(bytes.toBase64()));
}

QByteArray Frame(int32_t id, const QByteArray& document) {
    return TrelImpl::FrameHeader(id, document.size()) + document;
}

struct BadFrame {
    const char* name;
    QJsonArray steps;
    QelResult victim;   // what the request answered with the bad frame ends with
    bool reconnects;    // the broken stream was dropped and connected to again
    const char* logged; // a warning that must have been given, or null
    // How a failed request's error text starts; null: the connection was lost.
    const char* errorStart = nullptr;
    int frameStallMs = 0; // a shorter wait for the rest of a started frame, or 0
};

void PrintTo(const BadFrame& c, std::ostream* out) {
    *out << c.name;
}

const BadFrame kBadFrames[] = {
    // "GARB" "AGE!": an id and a length of over a gigabyte.
    {"GarbageBytes", {Raw("GARBAGE! not a frame at all")}, kQelFailed, true, "Broken reply stream"},
    // A reply that cannot be read ends its request: it may have been the answer.
    {"GarbageDocument",
     {Raw(Frame(kVictim, QByteArray("\xff\x00<<>>", 6))), Completed()},
     kQelFailed,
     false,
     nullptr,
     "The reply could not be read: "},
    {"ZeroLengthThenTheReply",
     {With(RawHeader(kVictim, 0), "joinNext", true), Completed()},
     kQelOk,
     false,
     "m_CurrentRemainingBytes = 0"},
    {"NegativeLength", {RawHeader(kVictim, -1)}, kQelFailed, true, "frame length -1"},
    {"LengthBeyondWhatIsSentThenClose",
     {RawHeader(kVictim, 1 << 20, QStringLiteral("<ZentSearchReply")), Step("delayMs", 20),
      Step("close", true)},
     kQelFailed,
     true,
     nullptr},
    // A frame that stops arriving holds up every reply behind it: the stream is broken.
    {"HalfAFrameThenSilence",
     {RawHeader(kVictim, 1 << 10, QStringLiteral("<ZentSearchReply")), Step("delayMs", 5000)},
     kQelFailed,
     true,
     "A reply frame stopped arriving",
     nullptr,
     300},
    {"HalfAHeaderThenSilence",
     {Raw(QByteArray("\x00\x0f\x44", 3)), Step("delayMs", 5000)},
     kQelFailed,
     true,
     "A reply frame stopped arriving",
     nullptr,
     300},
    {"ReplyForAnUnknownId",
     {With(With(Completed(), "frameId", kNobody), "messageId", kNobody), Completed()},
     kQelOk,
     false,
     nullptr},
    {"IdsInFrameAndDocumentDisagree",
     {With(Completed(), "messageId", kVictim + 1), Completed()},
     kQelOk,
     false,
     "Message IDs do not match! inXML: 1000901, stream: 1000900"},
};

using BadFrameTest = CaseTable<ClientServiceFixture, BadFrame>;

TEST_P(BadFrameTest, EndsTheRequestAsDesignedAndTheClientGoesOn) {
    const BadFrame& c = GetParam();
    LogCapture log;
    if (c.frameStallMs > 0) {
        m_Timings.frameStallMs = c.frameStallMs;
        TrelImpl::SetSearchClientTimings(m_Timings);
    }
    Client& client = StartClient(kIndexerBin, Script({Rule(QStringLiteral("Bad"), c.steps)}));
    QelRef<Trel::ISearchFuture> victim = SendXml(client, kVictim, "Bad");
    EXPECT_EQ(Outcome(victim.get()), c.victim);
    if (c.victim == kQelFailed && c.errorStart) {
        EXPECT_TRUE(ErrorText(victim.get()).startsWith(c.errorStart))
            << ErrorText(victim.get()).toStdString();
    } else if (c.victim == kQelFailed) {
        EXPECT_EQ(ErrorText(victim.get()), kConnectionLost);
    }
    QelRef<Trel::ISearchFuture> after = GetStats(client);
    EXPECT_EQ(Outcome(after.get()), kQelOk);
    EXPECT_EQ(Record(client).connections, c.reconnects ? 2 : 1);
    if (c.logged) {
        EXPECT_TRUE(log.Contains(QString::fromLatin1(c.logged)))
            << log.Lines().join('\n').toStdString();
        EXPECT_EQ(log.CategoryOf(QString::fromLatin1(c.logged)),
                  QStringLiteral("trel.search.reply"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFrameTest, ::testing::ValuesIn(kBadFrames), CaseName());

} // namespace
