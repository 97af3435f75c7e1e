/*
 * Runs the indexers and the search service on a small project folder and checks their replies over
 * the socket. A test first writes any extra bins, then starts the service, which also connects the
 * fixture's client, and then sends requests and reads the replies in order. Small queries go
 * through a helper that expects a single completed reply, while the paging and cancelling tests
 * read the frames one at a time. Further connections are opened where a test needs to show that
 * they do not affect each other.
 */
#include "tests/Services/FrameClient.h"
#include "tests/Services/QtPrinters.h"
#include "tests/Services/ServiceProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A project folder of two bins, one in a subfolder, written afresh for each test.
class IndexModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Project.isValid());
        // The fields of a line are separated by tabs: the clip's name, 1 or 0 for audio, and the
        // transcript. "Beach interview outtake" has audio but an empty transcript, a difference
        // that the statistics test relies on.
        WriteBin(QStringLiteral("Interviews"),
                 "# name, audio, transcript\n"
                 "Smith interview\t1\tRobert Smith speaks about the weather in Leeds\n"
                 "Jones interview\t1\tMary Jones talks about her new book\n"
                 "Silent wide\t0\t\n");
        WriteBin(QStringLiteral("Broll/Beach"), "Beach sunrise\t0\nBeach interview outtake\t1\t\n");
    }

    void WriteBin(const QString& bin, const QByteArray& lines) {
        const QString path = m_Project.path() + QLatin1Char('/') + bin + QStringLiteral(".bin");
        // A bin name may contain a folder, as "Broll/Beach" does, and opening a file for writing
        // does not create its folder.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }

    // Bins that the service should find from the outset must be written before this call. Without
    // a project the service gets no arguments at all, and a test has to set the root by a request.
    void Start(const QString& program, const QString& lastLabel, bool withProject = true) {
        m_Service = std::make_unique<ServiceProcess>(program);
        const QStringList arguments =
            withProject ? QStringList{QStringLiteral("-project"), m_Project.path()} : QStringList{};
        ASSERT_TRUE(m_Service->Start(arguments));
        ASSERT_TRUE(m_Client.Connect(m_Service->ServerPath(lastLabel)));
    }

    ReplyFrame Ask(qint32 id, const QString& action, const QString& payload = {}) {
        m_Client.Send(id, RequestXml(id, action, payload));
        // Takes the next frame whatever its id, so replies to earlier requests must have been read
        // already. If none comes, the failure is recorded and an empty frame returned, which lets
        // the caller carry on without a null check.
        const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
        EXPECT_TRUE(reply);
        return reply.value_or(ReplyFrame{});
    }

    QStringList Search(const QString& payload) {
        const ReplyFrame reply = Ask(++m_LastId, QStringLiteral("Query"), payload);
        // A first page marked as partial fails here, so this helper suits only results that fit
        // into one reply. The paging test shows 50 rows going into a partial page.
        EXPECT_EQ(ReplyAction(reply.document), QStringLiteral("ActionCompleted"));
        return BinPaths(reply.document);
    }

    // The texts of the column that the client reads: "V" with cid 1 inside "Mob" rows.
    static QStringList BinPaths(const QByteArray& document) {
        QStringList paths;
        QXmlStreamReader reader(document);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("V") &&
                reader.attributes().value(QStringLiteral("cid")) == QLatin1String("1")) {
                paths.append(reader.readElementText());
            }
        }
        return paths;
    }

    // Members are destroyed in reverse order: the client disconnects first, then the service
    // object goes, and the project folder is removed last, when the service no longer needs it.
    QTemporaryDir m_Project;
    std::unique_ptr<ServiceProcess> m_Service;
    FrameClient m_Client;
    qint32 m_LastId = 100;
};

// The text lands in the XML unescaped, so it must not contain markup characters. Passing empty
// flags leaves the choice of what to search to the service.
QString QueryPayload(const QString& text,
                     const QString& flags = QStringLiteral("<SearchBins>1</SearchBins>")) {
    return QStringLiteral("<Mob>%1</Mob><Col></Col>").arg(text) + flags;
}

TEST_F(IndexModeTest, BinIndexerMatchesClipNamesIgnoringCase) {
    Start(QStringLiteral("ZentBinIndexer"), QStringLiteral("localbin"));
    // The expected order is part of the check: the bin in "Broll" comes before "Interviews", and
    // within a bin the clips keep the order of their lines, Smith before Jones.
    EXPECT_EQ(Search(QueryPayload(QStringLiteral("INTERVIEW"))),
              QStringList({QStringLiteral("Broll/Beach/Beach interview outtake"),
                           QStringLiteral("Interviews/Smith interview"),
                           QStringLiteral("Interviews/Jones interview")}));
    // "weather" stands only in a transcript, which this indexer must not search.
    EXPECT_EQ(Search(QueryPayload(QStringLiteral("weather"))), QStringList());
}

TEST_F(IndexModeTest, PhoneticIndexerMatchesSoundAlikeTranscriptWords) {
    Start(QStringLiteral("ZentPhoneticIndexer"), QStringLiteral("localphonetic"));
    struct Case {
        const char* query;
        QStringList expected;
    };
    // The misspelt queries must find the words they sound like, as "smyth" finds "Smith". The last
    // case guards the other side: "robot" must not match "Robert", though the two are spelt alike
    // at the start.
    const Case cases[] = {
        {"smyth", {QStringLiteral("Interviews/Smith interview")}},
        {"whether leeds", {QStringLiteral("Interviews/Smith interview")}},
        {"Jonez buk", {QStringLiteral("Interviews/Jones interview")}},
        {"about",
         {QStringLiteral("Interviews/Smith interview"),
          QStringLiteral("Interviews/Jones interview")}},
        {"interview", {}}, // names are the bin indexer's
        {"robot", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Search(QueryPayload(QString::fromLatin1(c.query))), c.expected) << c.query;
    }
}

TEST_F(IndexModeTest, SearchServiceSearchesWhatTheFlagsAsk) {
    Start(QStringLiteral("ZentSearch"), QStringLiteral("localsearch"));
    struct Case {
        const char* flags;
        int found;
    };
    // "book" is only in a transcript.
    const Case cases[] = {{"<SearchBins>1</SearchBins>", 0},
                          {"<SearchScripts>1</SearchScripts>", 1},
                          {"<SearchBins>1</SearchBins><SearchScripts>1</SearchScripts>", 1},
                          {"", 1}};
    for (const Case& c : cases) {
        // With empty flags the clip is still found, so a query that names no source must search
        // the transcripts too.
        EXPECT_EQ(Search(QueryPayload(QStringLiteral("book"), QString::fromLatin1(c.flags))).size(),
                  c.found)
            << c.flags;
    }
    // "smith" is in a clip's name and in its transcript: the clip is found once.
    EXPECT_EQ(Search(QueryPayload(QStringLiteral("smith"), {})),
              QStringList({QStringLiteral("Interviews/Smith interview")}));
}

TEST_F(IndexModeTest, LargeResultsStreamAsPagesThenComplete) {
    QByteArray lines;
    for (int i = 0; i < 120; ++i) {
        // Padding to three digits gives names from "Shot 000" to "Shot 119", so the first and last
        // paths show that the pages arrived in order.
        lines += QStringLiteral("Shot %1\t0\n").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
    }
    WriteBin(QStringLiteral("Shots"), lines);
    Start(QStringLiteral("ZentBinIndexer"), QStringLiteral("localbin"));
    m_Client.Send(7, RequestXml(7, QStringLiteral("Query"), QueryPayload(QStringLiteral("shot"))));

    struct Page {
        const char* action;
        int rows;
        bool columns;
    };
    // The 120 rows split into 50, 50 and 20. The last page is itself the completed reply, not
    // followed by an empty one, and the column definitions come with the first page only.
    const Page pages[] = {{"ActionPartialResult", 50, true},
                          {"ActionPartialResult", 50, false},
                          {"ActionCompleted", 20, false}};
    QStringList all;
    for (const Page& page : pages) {
        const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->id, 7);
        EXPECT_EQ(ReplyAction(reply->document), QString::fromLatin1(page.action));
        EXPECT_EQ(reply->document.count("<Mob>"), page.rows);
        EXPECT_EQ(reply->document.contains("<Col id=\"1\" Type=\"binpath\"/>"), page.columns);
        all += BinPaths(reply->document);
    }
    EXPECT_EQ(all.size(), 120);
    EXPECT_EQ(all.first(), QStringLiteral("Shots/Shot 000"));
    EXPECT_EQ(all.last(), QStringLiteral("Shots/Shot 119"));
}

TEST_F(IndexModeTest, StatsCountAudioAndIndexedClipsPerBin) {
    Start(QStringLiteral("ZentPhoneticIndexer"), QStringLiteral("localphonetic"));
    for (const char* action : {"GetStats", "GetStatsUpdate"}) {
        const ReplyFrame reply = Ask(++m_LastId, QString::fromLatin1(action));
        // "Interviews" counts two clips with audio, Smith and Jones, both with transcripts;
        // "Silent wide" has no audio. "Broll/Beach" counts one with audio and none indexed, as
        // that clip's transcript is empty. Only the end of the document is compared, which leaves
        // out the opening with its changing id.
        EXPECT_TRUE(reply.document.endsWith("<Result Action=\"ActionCompleted\">"
                                            "<Bin NumAudio=\"1\" NumIndexed=\"0\">Broll/Beach</Bin>"
                                            "<Bin NumAudio=\"2\" NumIndexed=\"2\">Interviews</Bin>"
                                            "</Result></ZentSearchReply>"))
            << reply.document.constData();
    }
}

TEST_F(IndexModeTest, KeepsPropertiesAndHostBinsAndFollowsTheProjectRoot) {
    Start(QStringLiteral("ZentBinIndexer"), QStringLiteral("localbin"), false);
    // Without a project there must be no bins, so the two counted later can only come from the
    // root set by the request.
    EXPECT_FALSE(Ask(1, QStringLiteral("GetStats")).document.contains("<Bin"));

    // One request sets three properties, as pairs of a name and a value.
    const QString roots = QStringLiteral("<Property>ProjRoot</Property><V>%1</V>"
                                         "<Property>DBRoot</Property><V>db</V>"
                                         "<Property>ProjUID</Property><V></V>")
                              .arg(m_Project.path());
    EXPECT_EQ(ReplyAction(Ask(2, QStringLiteral("SetProperty"), roots).document),
              QStringLiteral("ActionCompleted"));
    EXPECT_EQ(Ask(3, QStringLiteral("GetStats")).document.count("<Bin "), 2);
    EXPECT_TRUE(Ask(4, QStringLiteral("GetProperty"), QStringLiteral("<Property>DBRoot</Property>"))
                    .document.contains("<V>db</V>"));
    // A property set to an empty text is answered with an empty value, while the unknown one below
    // gets no value element at all.
    EXPECT_TRUE(
        Ask(5, QStringLiteral("GetProperty"), QStringLiteral("<Property>ProjUID</Property>"))
            .document.contains("<V></V>"));
    EXPECT_FALSE(
        Ask(6, QStringLiteral("GetProperty"), QStringLiteral("<Property>Nothing</Property>"))
            .document.contains("<V>"));

    // The bins set here are read back through the property "HostBins", in the same order. The
    // ampersand must be escaped again in the reply.
    Ask(7, QStringLiteral("SetHostBins"),
        QStringLiteral("<Host>studio</Host><Bin>A &amp; B</Bin><Bin>C</Bin>"));
    EXPECT_TRUE(
        Ask(8, QStringLiteral("GetProperty"), QStringLiteral("<Property>HostBins</Property>"))
            .document.contains("<V>A &amp; B</V><V>C</V>"));
}

// Two hosts on one service: each connection searches, counts and reads back the project root
// that it set itself, and a connection that set none keeps the service's -project folder.
TEST_F(IndexModeTest, EachConnectionKeepsTheProjectRootThatItSet) {
    QTemporaryDir otherProject;
    ASSERT_TRUE(otherProject.isValid());
    QFile bin(otherProject.path() + QStringLiteral("/Harbour.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    bin.write("Harbour interview\t0\n");
    // Closing writes out the buffered line, so the bin is complete on disk before the service
    // starts.
    bin.close();
    Start(QStringLiteral("ZentBinIndexer"), QStringLiteral("localbin"));
    FrameClient other;
    ASSERT_TRUE(other.Connect(m_Service->ServerPath(QStringLiteral("localbin"))));
    FrameClient untouched;
    ASSERT_TRUE(untouched.Connect(m_Service->ServerPath(QStringLiteral("localbin"))));

    // Works on any of the three connections, unlike the fixture's helper. A missing reply becomes
    // an empty document, which then fails the checks on its content.
    auto ask = [](FrameClient& client, qint32 id, const QString& action, const QString& payload) {
        client.Send(id, RequestXml(id, action, payload));
        return client.ReadFrame().value_or(ReplyFrame{}).document;
    };
    const QString setRoot = QStringLiteral("<Property>ProjRoot</Property><V>%1</V>");
    const QString getRoot = QStringLiteral("<Property>ProjRoot</Property>");
    const QString query = QueryPayload(QStringLiteral("interview"));
    // The other connection sets its root first. If the service kept a single root, the second
    // request would replace it, and the query below would find the three clips of the fixture's
    // project instead of the one in "Harbour".
    ask(other, 1, QStringLiteral("SetProperty"), setRoot.arg(otherProject.path()));
    ask(m_Client, 2, QStringLiteral("SetProperty"), setRoot.arg(m_Project.path()));

    EXPECT_EQ(BinPaths(ask(other, 3, QStringLiteral("Query"), query)),
              QStringList{QStringLiteral("Harbour/Harbour interview")});
    EXPECT_EQ(BinPaths(ask(m_Client, 4, QStringLiteral("Query"), query)).size(), 3);
    EXPECT_EQ(ask(other, 5, QStringLiteral("GetStats"), {}).count("<Bin "), 1);
    EXPECT_TRUE(ask(other, 6, QStringLiteral("GetProperty"), getRoot)
                    .contains(QStringLiteral("<V>%1</V>").arg(otherProject.path()).toUtf8()));
    // This connection never set a root, so it must report the folder given on the command line.
    EXPECT_TRUE(ask(untouched, 7, QStringLiteral("GetProperty"), getRoot)
                    .contains(QStringLiteral("<V>%1</V>").arg(m_Project.path()).toUtf8()));
    EXPECT_EQ(ask(untouched, 8, QStringLiteral("GetStats"), {}).count("<Bin "), 2);
}

// The test reads nothing until its "Cancel" is answered, so the service's output fills up
// after a few hundred kilobytes and the rest of this multi-megabyte result must be dropped.
TEST_F(IndexModeTest, CancelStopsTheRestOfAStreamingQuery) {
    QByteArray lines;
    for (int i = 0; i < 50000; ++i) {
        lines += "Long clip name for the cancel test number " + QByteArray::number(i) + "\t0\n";
    }
    WriteBin(QStringLiteral("Many"), lines);
    Start(QStringLiteral("ZentBinIndexer"), QStringLiteral("localbin"));
    m_Client.Send(9, RequestXml(9, QStringLiteral("Query"), QueryPayload(QStringLiteral("clip"))));
    // The cancel carries the same id as the query that it is to stop.
    m_Client.Send(9, RequestXml(9, QStringLiteral("Cancel")));

    int partials = 0;
    std::optional<ReplyFrame> reply;
    // Counts pages up to the first frame that is not partial, and also ends when no frame comes.
    while ((reply = m_Client.ReadFrame()) &&
           ReplyAction(reply->document) == QLatin1String("ActionPartialResult")) {
        ++partials;
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 9);
    // An empty result shows that this reply closes the cancelled query; a query run to its end
    // would finish with a page of rows.
    EXPECT_TRUE(reply->document.contains("<Result Action=\"ActionCompleted\"></Result>"));
    EXPECT_GE(partials, 1);
    // In full, 50000 rows make 1000 pages, 999 of them partial and the last one completed. Fewer
    // than 999 partial pages therefore proves that some were dropped.
    EXPECT_LT(partials, 50000 / 50 - 1);
    EXPECT_EQ(Ask(10, QStringLiteral("GetStats")).id, 10); // nothing of the query follows
}

TEST_F(IndexModeTest, ConnectionsAreReadIndependently) {
    Start(QStringLiteral("ZentBinIndexer"), QStringLiteral("localbin"));
    const QByteArray first = RequestXml(1, QStringLiteral("GetStats"));
    // These four bytes are the id alone. While the service waits for the length, it must still
    // answer the other connection.
    m_Client.SendRaw(QByteArray::fromHex("00000001")); // half a header
    FrameClient other;
    ASSERT_TRUE(other.Connect(m_Service->ServerPath(QStringLiteral("localbin"))));
    other.Send(2, RequestXml(2, QStringLiteral("GetStats")));
    const std::optional<ReplyFrame> otherReply = other.ReadFrame();
    ASSERT_TRUE(otherReply);
    EXPECT_EQ(otherReply->id, 2);

    // The missing half is the big-endian length. Filling only the two low bytes is enough below
    // 65536: the request has 90 bytes, so they become 0 and 90.
    QByteArray rest(4, '\0');
    rest[2] = char(first.size() >> 8);
    rest[3] = char(first.size() & 0xff);
    m_Client.SendRaw(rest + first);
    const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 1);
}

} // namespace
