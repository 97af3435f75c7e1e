/*
 * Checks the bytes exchanged with the indexers, and the names and objects around them, without
 * opening a connection. Request documents are built through the writers and helpers of the client
 * code and compared byte for byte with literal text or with what a plain QXmlStreamWriter
 * produces. The frame header tests then cover the eight bytes of id and length that precede a
 * document. The remaining tests pin server names, the reference counting of a queued message and
 * the worker's meta-object. The tests share constant tables and small helpers; the one that
 * changes the process environment puts it back before it ends.
 */
#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "StandIns/Host/CQelHostUnknown.h"
#include "tests/Support/CaseTable.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

using namespace TrelImpl;

namespace {

// Every expected document starts with these 38 bytes, with no line break before the root.
// GetStatsExampleFrame checks the size, because its frame length depends on it.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// One row gives the arguments of a request without payload and the root expected after the
// declaration. With nothing written inside, the root closes itself with "/>".
struct DocumentCase {
    const char* name;
    int32_t kind;
    const char* action;
    int32_t id;
    const char* root;
};

// GoogleTest finds this overload through the argument's type and shows the case name in its
// output; without it, a failure would dump the struct's raw bytes, pointers included.
void PrintTo(const DocumentCase& c, std::ostream* out) {
    *out << c.name;
}

// The id is passed as a signed 32-bit value and printed that way: 0x80000001 is 2147483649
// unsigned, and less 4294967296 that gives -2147483647. A kind without an indexer name drops the
// whole attribute instead of writing it empty, whereas a null action keeps its attribute with an
// empty value.
const DocumentCase kDocumentCases[] = {
    {"BinIndexer", kIndexerBin, "GetStats", 5,
     "<ZentSearchMessage MessageID=\"5\" Action=\"GetStats\" IndexerName=\"ZentBinIndexer\"/>"},
    {"PhoneticIndexer", kIndexerPhonetic, "Query", 12,
     "<ZentSearchMessage MessageID=\"12\" Action=\"Query\" IndexerName=\"ZentPhoneticIndexer\"/>"},
    {"SearchServiceHasNoIndexerName", kIndexerSearch, "GetStatsUpdate", 7,
     "<ZentSearchMessage MessageID=\"7\" Action=\"GetStatsUpdate\"/>"},
    {"UnknownKindHasNoIndexerName", 9, "Cancel", 1,
     "<ZentSearchMessage MessageID=\"1\" Action=\"Cancel\"/>"},
    {"IdsFromTwoToTheThirtyFirstAreNegative", kIndexerSearch, "Cancel",
     static_cast<int32_t>(0x80000001u),
     "<ZentSearchMessage MessageID=\"-2147483647\" Action=\"Cancel\"/>"},
    {"NullActionIsEmpty", kIndexerSearch, nullptr, 3,
     "<ZentSearchMessage MessageID=\"3\" Action=\"\"/>"},
    {"ActionIsEscaped", kIndexerSearch, "a\"<&b", 4,
     "<ZentSearchMessage MessageID=\"4\" Action=\"a&quot;&lt;&amp;b\"/>"},
};

// Holds no state; it only ties the parameterised tests to the table, so each of the two runs once
// for each of the seven rows.
class RequestDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(RequestDocumentTest, IsDeclarationThenRootByteForByte) {
    const DocumentCase& c = GetParam();
    EXPECT_EQ(BuildEmptySearchMessage(c.kind, c.action, c.id), kDeclaration + QByteArray(c.root));
}

// Writes the same empty root as BuildEmptySearchMessage, but through a RequestWriter. The array is
// declared before the writer so that it outlives it, and Finish comes after the root is closed,
// when the document is complete.
QByteArray KeptWriterDocument(int32_t kind, const char* action, int32_t id) {
    QByteArray bytes;
    RequestWriter writer(&bytes);
    StartSearchMessage(kind, action, id, writer.Xml());
    writer.Xml().writeEndElement();
    writer.Finish();
    return bytes;
}

// The writers a thread keeps give every later document the same bytes as a new writer would,
// also after a document that was left half written and after one whose text the writer could
// not encode (neither writer may be kept).
TEST_P(RequestDocumentTest, ThroughAKeptWriterIsTheSameByteForByte) {
    const DocumentCase& c = GetParam();
    {
        // The scope ends with both the root and "Mob" still open and without a call to Finish. The
        // writer is destroyed before the array it writes to, since it was declared after it.
        QByteArray abandoned;
        RequestWriter writer(&abandoned);
        StartSearchMessage(kIndexerBin, "Query", 1, writer.Xml());
        writer.Xml().writeStartElement(QStringLiteral("Mob"));
    }
    // A high surrogate followed by "p" instead of a low surrogate is not a character, so it has no
    // UTF-8 form and Finish must return a null array. The explicit length of 3 is needed because
    // the array has no terminator.
    const QChar loneSurrogate[] = {QLatin1Char('/'), QChar(0xD800), QLatin1Char('p')};
    EXPECT_TRUE(RequestDocument(kIndexerBin, "SetProperty", 2)
                    .Element(QStringLiteral("V"), QString(loneSurrogate, 3))
                    .Finish()
                    .isNull());
    // The first round follows the two spoiled documents on this same thread, and the later rounds
    // follow a document that was finished properly, so both ways of coming to a writer are
    // compared.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(KeptWriterDocument(c.kind, c.action, c.id), kDeclaration + QByteArray(c.root))
            << "round " << round;
    }
}

// Host threads come and go, each writing its requests with the writers it keeps: a thread that
// ends frees its writers without harming anything another thread or the heap still holds.
TEST(RequestDocument, ThreadsThatEndFreeTheirKeptWriters) {
    // The 16 rounds of 8 threads with 3 documents each must yield 384 correct documents in the
    // final check.
    constexpr int kRounds = 16;
    constexpr int kThreadsPerRound = 8;
    const QByteArray expected = kDeclaration +
                                "<ZentSearchMessage MessageID=\"7\" Action=\"Cancel\" "
                                "IndexerName=\"ZentBinIndexer\"/>";
    // Up to eight threads add to this at once, so it has to be atomic; the expected bytes are only
    // read and need no guard.
    std::atomic<int> right{0};
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreadsPerRound; ++t) {
            threads.emplace_back(QThread::create([&right, &expected] {
                // Repeating on the same thread lets the second and third documents meet whatever
                // the thread kept from the one before; a single document would only exercise a new
                // thread's start and end.
                for (int i = 0; i < 3; ++i) {
                    right += KeptWriterDocument(kIndexerBin, "Cancel", 7) == expected ? 1 : 0;
                }
            }));
            threads.back()->start();
        }
        // Each thread must have ended before the vector goes out of scope, because destroying a
        // running QThread aborts the program. Waiting also keeps the captured references valid and
        // makes one round's threads end before the next round starts.
        for (auto& thread : threads) {
            thread->wait();
        }
    }
    EXPECT_EQ(right.load(), kRounds * kThreadsPerRound * 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RequestDocumentTest, ::testing::ValuesIn(kDocumentCases),
                         TrelTest::CaseName());

// The worker's own "Cancel" goes out under the cancelled request's id, with no payload.
TEST(RequestDocument, CancelIsAnEmptyRootUnderTheRequestsOwnId) {
    EXPECT_EQ(BuildCancelDocument(kIndexerBin, 600),
              kDeclaration + "<ZentSearchMessage MessageID=\"600\" Action=\"Cancel\" "
                             "IndexerName=\"ZentBinIndexer\"/>");
    EXPECT_EQ(BuildCancelDocument(kIndexerSearch, static_cast<int32_t>(0x80000001u)),
              kDeclaration + "<ZentSearchMessage MessageID=\"-2147483647\" Action=\"Cancel\"/>");
}

// Traces one whole frame: 38 bytes of declaration and 81 of root make 119, which is 0x77 in the
// second word, after the id 5 in the first. The size checks are assertions, so a changed document
// stops here before the header is compared.
TEST(RequestDocument, GetStatsExampleFrame) {
    const QByteArray document = BuildEmptySearchMessage(kIndexerBin, "GetStats", 5);
    ASSERT_EQ(kDeclaration.size(), 38);
    ASSERT_EQ(document.size(), 119);
    EXPECT_EQ(FrameHeader(5, document.size()), QByteArray::fromHex("0000000500000077"));
}

// Uses a bare QXmlStreamWriter, so StartSearchMessage must leave the root open for the caller to
// fill and close. An empty text element comes out as a start and an end tag, not as a self-closing
// one.
TEST(RequestDocument, PayloadFollowsTheRootWithoutWhitespace) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    StartSearchMessage(kIndexerBin, "Query", 2, writer);
    writer.writeTextElement(QStringLiteral("Mob"), QStringLiteral("abc"));
    writer.writeTextElement(QStringLiteral("Col"), QString());
    writer.writeEndElement();
    EXPECT_EQ(bytes, kDeclaration + "<ZentSearchMessage MessageID=\"2\" Action=\"Query\" "
                                    "IndexerName=\"ZentBinIndexer\"><Mob>abc</Mob><Col></Col>"
                                    "</ZentSearchMessage>");
}

// The document written byte by byte carries each payload text as QXmlStreamWriter writes it, and
// fails exactly where that writer fails: every escape, UTF-8 of every length, a malformed UTF-8
// host text replaced as Qt's decoder replaces it, and the texts XML cannot hold.
TEST(RequestDocument, PayloadTextsAreWhatAnXmlWriterMakesOfThem) {
    // The two halves form U+1F600, one character that takes four bytes in UTF-8. In the right
    // order they are valid, unlike the single halves at the end of the table.
    const QChar pair[] = {QChar(0xD83D), QChar(0xDE00)};
    const QString utf16Texts[] = {
        QStringLiteral("<a href=\"x\">&amp;'\t\n\r</a>"),
        QStringLiteral("B\u00e4nder \u20ac \u07ff \ud7ff \ue000 \ufffd"),
        QString(pair, 2),
        QString(),
        QStringLiteral("a\u0001b"),
        QStringLiteral("\u000bv"),
        QString(QChar(0xFFFE)),
        QString(QChar(0xFFFF)),
        QString(QChar(0xDC00)) + QLatin1Char('x'),
        QLatin1Char('x') + QString(QChar(0xD800)),
    };
    // The third text holds a byte that never occurs in UTF-8, an encoded surrogate and a sequence
    // cut off at the end. Decoding turns these into replacement characters, so the text is still
    // written; of these five only the control character 0x1f fails.
    const char* const utf8Texts[] = {"a & <b> \"c\"\t\n", "\xc3\xa4\xf0\x9f\x98\x80",
                                     "bad \xff \xed\xa0\x80 \xc3", "\x1f", ""};
    // Builds the reference document and turns a writer error into a null array, which is how
    // RequestDocument reports failure, so both sides can be compared directly.
    auto expected = [](const QString& text) {
        QByteArray bytes;
        QXmlStreamWriter writer(&bytes);
        StartSearchMessage(kIndexerPhonetic, "SetProperty", -3, writer);
        writer.writeTextElement(QStringLiteral("V"), text);
        writer.writeEndElement();
        return writer.hasError() ? QByteArray() : bytes;
    };
    int failures = 0;
    for (const QString& text : utf16Texts) {
        SCOPED_TRACE(text.toStdU16String().size());
        // The id goes in as 4294967293 here and as -3 in the reference, so the bytes agree only if
        // it is written as a signed number.
        const QByteArray document =
            RequestDocument(kIndexerPhonetic, "SetProperty", static_cast<uint32_t>(-3))
                .Element("V", text)
                .Finish();
        EXPECT_EQ(document, expected(text));
        // A null and an empty QByteArray compare equal, so the comparison above cannot tell a
        // failure from an empty result; this one can.
        EXPECT_EQ(document.isNull(), expected(text).isNull());
        failures += document.isNull() ? 1 : 0;
    }
    for (const char* text : utf8Texts) {
        SCOPED_TRACE(text);
        const QByteArray document =
            RequestDocument(kIndexerPhonetic, "SetProperty", static_cast<uint32_t>(-3))
                .Utf8Element("V", text)
                .Finish();
        EXPECT_EQ(document, expected(QString::fromUtf8(text)));
        EXPECT_EQ(document.isNull(), expected(QString::fromUtf8(text)).isNull());
        failures += document.isNull() ? 1 : 0;
    }
    // Six of the UTF-16 texts fail (two control characters, U+FFFE, U+FFFF and two single
    // surrogates) and one UTF-8 text. Fixing the number keeps the test from passing when both
    // sides accept a text that must be refused. Adding a text that fails means raising it.
    EXPECT_EQ(failures, 7);
}

// The hex string is the full header, id first and then length, in lower case because toHex writes
// it so.
struct HeaderCase {
    int32_t id;
    int32_t length;
    const char* hex;
};

// Negative lengths must survive the round trip too: -2 is sent as fffffffe and read back as -2.
// Reading a header only decodes it, so judging whether a length is acceptable is left to the code
// that uses it.
TEST(FrameHeader, IsTwoBigEndianSignedWordsBothWays) {
    const HeaderCase cases[] = {
        {5, 119, "0000000500000077"},
        {0, 0, "0000000000000000"},
        {0x12345678, 0x0A0B0C0D, "123456780a0b0c0d"},
        {-1, -2, "fffffffffffffffe"},
        {INT32_MIN, INT32_MAX, "800000007fffffff"},
    };
    for (const HeaderCase& c : cases) {
        const QByteArray header = FrameHeader(c.id, c.length);
        EXPECT_EQ(header.toHex(), QByteArray(c.hex)) << c.hex;
        int32_t id = 0;
        int32_t length = 0;
        ReadFrameHeader(header.constData(), &id, &length);
        EXPECT_EQ(id, c.id) << c.hex;
        EXPECT_EQ(length, c.length) << c.hex;
    }
}

TEST(IndexerNames, ProcessAndServerNamePerKind) {
    // The macro has to be a string literal for QStringLiteral to take it. The server names below
    // start with it only while the environment variable of the same name is unset or holds a value
    // that is ignored.
    const QString domain = QStringLiteral(TREL_SERVER_DOMAIN);
    EXPECT_EQ(IndexerProcessName(kIndexerBin), QStringLiteral("ZentBinIndexer"));
    EXPECT_EQ(IndexerProcessName(kIndexerPhonetic), QStringLiteral("ZentPhoneticIndexer"));
    EXPECT_EQ(IndexerProcessName(kIndexerSearch), QStringLiteral("ZentSearch"));
    EXPECT_EQ(IndexerServerName(kIndexerBin), domain + QStringLiteral(".localbin"));
    EXPECT_EQ(IndexerServerName(kIndexerPhonetic), domain + QStringLiteral(".localphonetic"));
    EXPECT_EQ(IndexerServerName(kIndexerSearch), domain + QStringLiteral(".localsearch"));
    // A kind outside the known ones gives empty names instead of falling back to one of the
    // indexers.
    for (int32_t kind : {0, 4, -1}) {
        EXPECT_TRUE(IndexerProcessName(kind).isEmpty()) << kind;
        EXPECT_TRUE(IndexerServerName(kind).isEmpty()) << kind;
    }
}

// A run's own domain replaces the build's; anything that could leave the socket folder or the
// pipe namespace, or is empty or too long, is ignored.
TEST(IndexerNames, ARunsWellFormedDomainReplacesTheBuildsOne) {
    const QString domain = QStringLiteral(TREL_SERVER_DOMAIN);
    // A value is taken whole or not at all: "a..b" gives the build's domain, not a repaired "a.b".
    // The accepted row shows that dots, hyphens, underscores, digits and capitals may appear.
    const struct {
        const char* value;
        QString expected;
    } cases[] = {
        {"com.zentorm.trelhost-Ab3_x", QStringLiteral("com.zentorm.trelhost-Ab3_x.localbin")},
        {"", domain + QStringLiteral(".localbin")},
        {"../elsewhere", domain + QStringLiteral(".localbin")},
        {"a/b", domain + QStringLiteral(".localbin")},
        {"a\\b", domain + QStringLiteral(".localbin")},
        {"a..b", domain + QStringLiteral(".localbin")},
        {".a", domain + QStringLiteral(".localbin")},
        {"a b", domain + QStringLiteral(".localbin")},
        {"\xc3\xa9t\xc3\xa9", domain + QStringLiteral(".localbin")},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", // 65
         domain + QStringLiteral(".localbin")},
    };
    const QByteArray before = qgetenv("TREL_SERVER_DOMAIN");
    // An unset variable and one set to nothing both read as empty, so this flag decides whether
    // the end of the test restores the variable or removes it.
    const bool wasSet = qEnvironmentVariableIsSet("TREL_SERVER_DOMAIN");
    for (const auto& c : cases) {
        // The environment belongs to the whole process, and each row expects its value to count at
        // once, so the name must be worked out afresh on each call; a cached domain would fail
        // from the second row on.
        qputenv("TREL_SERVER_DOMAIN", c.value);
        EXPECT_EQ(IndexerServerName(kIndexerBin), c.expected) << c.value;
    }
    // The loop uses EXPECT, which carries on after a failure, so this point is reached and later
    // tests see the environment as it was.
    if (wasSet) {
        qputenv("TREL_SERVER_DOMAIN", before);
    } else {
        qunsetenv("TREL_SERVER_DOMAIN");
    }
}

// Reference counts are read back through AddRef, which returns the new count.
uint32_t References(IQelUnknown* object) {
    // With two holders, AddRef returns 3 and the result is 2. The reference is taken before it is
    // released, so the count cannot reach zero here. The number means something only while no
    // other thread changes the count.
    const uint32_t count = object->AddRef() - 1;
    object->Release();
    return count;
}

TEST(ClientMessage, EachCopyHoldsOneReferenceAndSharesTheBytes) {
    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    QelRef<Trel::ISearchFuture> future;
    ASSERT_EQ(CreateSearchFuture(host.get(), nullptr, Trel::IID_ISearchFuture, future.putVoid()),
              kQelOk);
    // The later checks are relative to this measured count, so they do not depend on how many
    // references a new future starts with.
    const uint32_t alone = References(future.get());
    const char bytes[] = "<doc/>and more";
    {
        // Copies just the six bytes of "<doc/>" out of the longer literal. The message must then
        // point at this array's buffer, not at the literal and not at a second copy; constData is
        // used because it does not detach shared data.
        const QByteArray document(bytes, 6);
        ClientMessage message(future.get(), document);
        EXPECT_EQ(References(future.get()), alone + 1);
        EXPECT_EQ(message.data, QByteArray("<doc/>"));
        EXPECT_NE(message.data.constData(), bytes);
        EXPECT_EQ(message.data.constData(), document.constData());
        {
            const ClientMessage copy(message);
            EXPECT_EQ(References(future.get()), alone + 2);
            EXPECT_EQ(copy.data.constData(), message.data.constData());
            EXPECT_EQ(copy.future.get(), future.get());
        }
        EXPECT_EQ(References(future.get()), alone + 1);
        // Moving hands the reference over instead of adding one: the count stays at one above the
        // start although the emptied message is still in scope. When the block ends, it must be
        // back at the starting count.
        std::optional<ClientMessage> moved(std::move(message));
        EXPECT_EQ(References(future.get()), alone + 1);
    }
    EXPECT_EQ(References(future.get()), alone);
}

// Compares by position, so reordering, inserting or renaming a signal or slot in the worker's
// class fails here even if the code still works. moc lists signals before slots, hence the four
// signals first and then the thirteen slots.
TEST(SearchClientWorkerMetaObject, MethodsInHostOrder) {
    struct Method {
        QMetaMethod::MethodType type;
        const char* signature;
    };
    const Method expected[] = {
        {QMetaMethod::Signal, "WorkToDo()"},
        {QMetaMethod::Signal, "signalProcessReply(uint,QByteArray)"},
        {QMetaMethod::Signal, "signalConnectToServer()"},
        {QMetaMethod::Signal, "signalCheckSocket()"},
        {QMetaMethod::Slot, "threadStarted()"},
        {QMetaMethod::Slot, "threadFinished()"},
        {QMetaMethod::Slot, "readData()"},
        {QMetaMethod::Slot, "WakeThread()"},
        {QMetaMethod::Slot, "DoWork()"},
        {QMetaMethod::Slot, "slotConnectToServer()"},
        {QMetaMethod::Slot, "slotConnect()"},
        {QMetaMethod::Slot, "slotDisconnect()"},
        {QMetaMethod::Slot, "slotSocketError(QLocalSocket::LocalSocketError)"},
        {QMetaMethod::Slot, "slotProcessReply(uint,QByteArray)"},
        {QMetaMethod::Slot, "slotAppRelaunch()"},
        {QMetaMethod::Slot, "slotAppLaunched()"},
        {QMetaMethod::Slot, "slotCheckSocket()"},
    };
    const QMetaObject& meta = SearchClientWorker::staticMetaObject;
    EXPECT_STREQ(meta.className(), "TrelImpl::SearchClientWorker");
    EXPECT_EQ(meta.superClass(), &QObject::staticMetaObject);
    // The offset skips the methods inherited from QObject, leaving the worker's own. The count is
    // checked first because the loop looks only at expected positions and would not notice an
    // extra method at the end.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(method.methodType(), expected[i].type) << i;
        // Qt returns signatures in normalised form, without spaces, parameter names or const
        // references, so the table must be written the same way.
        EXPECT_EQ(method.methodSignature(), QByteArray(expected[i].signature)) << i;
    }
}

} // namespace
