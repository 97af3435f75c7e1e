/*
 * Drives ZentBinIndexer with JSON scripts and checks the frames, raw bytes, closed connections and
 * exit codes that come back. Rule builds the script's answer to one action, while Reply and Frame
 * build the bytes a client should then receive. The fixture starts the service and connects one
 * client; tests that need a process per script or a failed start manage without it. The script is
 * passed on the command line, so it has to be complete before the service starts.
 */
#include "tests/Services/FrameClient.h"
#include "tests/Services/QtPrinters.h"
#include "tests/Services/ServiceProcess.h"
#include "tests/Support/ServiceScript.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

using TrelTest::ReplyStep;

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A negative `times` leaves the key out, and such a rule keeps answering, as for requests 2 and 3
// in RulesTakeTheirCountInOrder. Zero is still written to the script.
QJsonObject Rule(const QString& action, const QJsonArray& steps, int times = -1) {
    QJsonObject rule{{QStringLiteral("action"), action}, {QStringLiteral("steps"), steps}};
    if (times >= 0) {
        rule.insert(QStringLiteral("times"), times);
    }
    return rule;
}

// Puts an 8-byte header before the document: the id, then the document's size in bytes, both
// 32-bit with the highest byte first. Id 7 with an 11-byte document starts 00 00 00 07 00 00 00
// 0B.
QByteArray Frame(qint32 id, const QByteArray& document) {
    QByteArray frame(8, '\0');
    for (int i = 0; i < 4; ++i) {
        frame[i] = char(quint32(id) >> (24 - 8 * i));
        frame[4 + i] = char(quint32(document.size()) >> (24 - 8 * i));
    }
    return frame + document;
}

// The body goes in unescaped, and an empty one still gives separate opening and closing tags;
// whole documents are compared, so this text must match the service's output exactly.
QByteArray Reply(const QByteArray& messageId, const QByteArray& action,
                 const QByteArray& body = {}) {
    return kDeclaration + "<ZentSearchReply MessageID=\"" + messageId + "\"><Result Action=\"" +
           action + "\">" + body + "</Result></ZentSearchReply>";
}

class ScriptModeTest : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE leaves its function with a bare return. The client connects
    // only once the service has reported itself ready.
    void Start(const QJsonObject& script) {
        ASSERT_TRUE(
            m_Service.Start({QStringLiteral("-script"), TrelTest::WriteServiceScript(script)}));
        ASSERT_TRUE(m_Client.Connect(Path()));
    }
    QString Path() const { return m_Service.ServerPath(QStringLiteral("localbin")); }
    // The same id goes to the frame and to the request document, so a reply carries it in both
    // places unless a step sets frameId or messageId.
    void Send(qint32 id, const QString& action) { m_Client.Send(id, RequestXml(id, action)); }

    // Declared before the client, so destroyed after it: the connection is gone by the time the
    // service is asked to end.
    ServiceProcess m_Service{QStringLiteral("ZentBinIndexer")};
    FrameClient m_Client;
};

TEST_F(ScriptModeTest, SplitWritesAFrameInPiecesWithPauses) {
    QJsonObject step = ReplyStep(QStringLiteral("ActionCompleted"));
    // Pieces of 3 and 5 bytes make up the 8-byte header, the first cut falling inside the id; the
    // document follows as the rest. The 500 ms pauses keep the pieces from running together in one
    // read.
    step.insert(QStringLiteral("split"), QJsonArray{3, 5});
    step.insert(QStringLiteral("pauseMs"), 500);
    Start({{QStringLiteral("rules"), QJsonArray{Rule(QStringLiteral("GetStats"), {step})}}});
    Send(5, QStringLiteral("GetStats"));
    EXPECT_EQ(m_Client.ReadChunk().size(), 3);
    EXPECT_EQ(m_Client.ReadChunk().size(), 5);
    // ReadFrame has to count the 8 bytes ReadChunk already took in, or it would look for a header
    // inside the document.
    const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(Frame(reply->id, reply->document), Frame(5, Reply("5", "ActionCompleted")));
}

TEST_F(ScriptModeTest, JoinNextSendsTwoFramesInOneWrite) {
    QJsonObject partial = ReplyStep(QStringLiteral("ActionPartialResult"), QStringLiteral("<a/>"));
    partial.insert(QStringLiteral("joinNext"), true);
    Start({{QStringLiteral("rules"),
            QJsonArray{Rule(QStringLiteral("GetStats"),
                            {partial, ReplyStep(QStringLiteral("ActionCompleted"))})}}});
    Send(6, QStringLiteral("GetStats"));
    // A single ReadChunk has to bring both frames; with a write for each, the first chunk could
    // hold the partial result alone.
    EXPECT_EQ(m_Client.ReadChunk(), Frame(6, Reply("6", "ActionPartialResult", "<a/>")) +
                                        Frame(6, Reply("6", "ActionCompleted")));
}

TEST_F(ScriptModeTest, StepsRunInOrderWithDelays) {
    Start({{QStringLiteral("rules"),
            QJsonArray{
                Rule(QStringLiteral("Query"), {ReplyStep(QStringLiteral("MessageReceived")),
                                               QJsonObject{{QStringLiteral("delayMs"), 30}},
                                               ReplyStep(QStringLiteral("ActionPartialResult")),
                                               ReplyStep(QStringLiteral("ActionCompleted"))})}}});
    // Both requests are sent before any reply is read. The 30 ms delay in the answer to 8 must not
    // let 9 overtake it, so the three replies to 8 come first.
    Send(8, QStringLiteral("Query"));
    Send(9, QStringLiteral("Query"));
    for (const qint32 id : {8, 9}) {
        for (const char* action : {"MessageReceived", "ActionPartialResult", "ActionCompleted"}) {
            const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->id, id);
            EXPECT_EQ(ReplyAction(reply->document), QString::fromLatin1(action));
        }
    }
}

TEST_F(ScriptModeTest, RulesTakeTheirCountInOrder) {
    // The first rule is good for one request: request 1 uses it up and gets Error, and requests 2
    // and 3 pass on to the second rule for the same action.
    Start(
        {{QStringLiteral("rules"),
          QJsonArray{Rule(QStringLiteral("GetStats"), {ReplyStep(QStringLiteral("Error"))}, 1),
                     Rule(QStringLiteral("GetStats"), {ReplyStep(QStringLiteral("ActionCompleted"),
                                                                 QStringLiteral("<later/>"))})}}});
    for (const qint32 id : {1, 2, 3}) {
        Send(id, QStringLiteral("GetStats"));
    }
    const QByteArray expected[] = {Reply("1", "Error"), Reply("2", "ActionCompleted", "<later/>"),
                                   Reply("3", "ActionCompleted", "<later/>")};
    for (const QByteArray& document : expected) {
        const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->document, document);
    }
}

TEST(ScriptModeOtherwise, DecidesWhatUnscriptedRequestsGet) {
    struct Case {
        const char* otherwise;
        const char* firstAction; // of the first reply after an unscripted "Reindex" (id 1)
        qint32 firstId;
    };
    const Case cases[] = {
        {"index", "Error", 1}, {"complete", "ActionCompleted", 1}, {"ignore", "Pong", 2}};
    for (const Case& c : cases) {
        ServiceProcess service(QStringLiteral("ZentBinIndexer"));
        const QJsonObject script{
            {QStringLiteral("otherwise"), QString::fromLatin1(c.otherwise)},
            {QStringLiteral("rules"),
             QJsonArray{Rule(QStringLiteral("Ping"), {ReplyStep(QStringLiteral("Pong"))})}}};
        ASSERT_TRUE(
            service.Start({QStringLiteral("-script"), TrelTest::WriteServiceScript(script)}));
        FrameClient client;
        ASSERT_TRUE(client.Connect(service.ServerPath(QStringLiteral("localbin"))));
        client.Send(1, RequestXml(1, QStringLiteral("Reindex")));
        // With "ignore", Reindex gets no reply and the first frame is the Pong for request 2. The
        // Ping proves that silence without waiting for a timeout.
        client.Send(2, RequestXml(2, QStringLiteral("Ping")));
        const std::optional<ReplyFrame> reply = client.ReadFrame();
        ASSERT_TRUE(reply) << c.otherwise;
        EXPECT_EQ(reply->id, c.firstId) << c.otherwise;
        EXPECT_EQ(ReplyAction(reply->document), QString::fromLatin1(c.firstAction)) << c.otherwise;
    }
}

TEST_F(ScriptModeTest, StepsWriteExactlyTheBytesTheyDescribe) {
    struct Case {
        const char* action;
        QJsonObject step;
        QByteArray expected; // for a request with id 7
    };
    // RawHeader's length of -2 goes out as FFFFFFFE, its two's complement, followed by the bare
    // `then` text. Raw sends its base64 bytes with no header at all.
    const Case cases[] = {
        {"MessageId",
         {{QStringLiteral("reply"), QStringLiteral("ActionCompleted")},
          {QStringLiteral("messageId"), 99}},
         Frame(7, Reply("99", "ActionCompleted"))},
        {"FrameId",
         {{QStringLiteral("reply"), QStringLiteral("Error")},
          {QStringLiteral("frameId"), 12},
          {QStringLiteral("body"), QStringLiteral("<ErrorDescription>no</ErrorDescription>")}},
         Frame(12, Reply("7", "Error", "<ErrorDescription>no</ErrorDescription>"))},
        {"Document",
         {{QStringLiteral("document"), QStringLiteral("<r id=\"{id}\"/>")}},
         Frame(7, "<r id=\"7\"/>")},
        {"RawHeader",
         {{QStringLiteral("rawHeader"),
           QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("length"), -2}}},
          {QStringLiteral("then"), QStringLiteral("ab")}},
         QByteArray::fromHex("00000003FFFFFFFE") + "ab"},
        {"Raw",
         {{QStringLiteral("raw"), QStringLiteral("AAEC/w==")}},
         QByteArray::fromHex("000102FF")},
    };
    QJsonArray rules;
    for (const Case& c : cases) {
        rules.append(Rule(QString::fromLatin1(c.action), {c.step}));
    }
    Start({{QStringLiteral("rules"), rules}});
    for (const Case& c : cases) {
        Send(7, QString::fromLatin1(c.action));
        // Reads by byte count because RawHeader and Raw are not complete frames. Stray bytes from
        // one step would upset the comparison of the next case on this shared connection.
        EXPECT_EQ(m_Client.ReadExactly(c.expected.size()), c.expected) << c.action;
    }
}

TEST_F(ScriptModeTest, ConnectStepsThenCloseThenExit) {
    Start(
        {{QStringLiteral("onConnect"),
          QJsonArray{
              QJsonObject{{QStringLiteral("document"), QStringLiteral("<hello id=\"{id}\"/>")}}}},
         {QStringLiteral("rules"),
          QJsonArray{Rule(QStringLiteral("Bye"), {ReplyStep(QStringLiteral("ActionPartialResult")),
                                                  QJsonObject{{QStringLiteral("close"), true}}}),
                     Rule(QStringLiteral("Quit"), {QJsonObject{{QStringLiteral("exit"), 3}}})}}});
    // No request stands behind an onConnect step, so the frame id and {id} both come out as 0.
    const QByteArray hello = Frame(0, "<hello id=\"0\"/>");
    EXPECT_EQ(m_Client.ReadExactly(hello.size()), hello);
    Send(4, QStringLiteral("Bye"));
    const std::optional<ReplyFrame> partial = m_Client.ReadFrame();
    ASSERT_TRUE(partial);
    EXPECT_EQ(ReplyAction(partial->document), QStringLiteral("ActionPartialResult"));
    EXPECT_TRUE(m_Client.WaitClosed());

    // `close` ends one connection, not the process: a second client can connect, and the onConnect
    // steps run again for it.
    FrameClient next;
    ASSERT_TRUE(next.Connect(Path()));
    EXPECT_EQ(next.ReadExactly(hello.size()), hello);
    next.Send(5, RequestXml(5, QStringLiteral("Quit")));
    ASSERT_TRUE(m_Service.Process().waitForFinished(ServiceProcess::kTimeoutMs));
    EXPECT_EQ(m_Service.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_Service.Process().exitCode(), 3);
}

TEST(ScriptModeStart, AMalformedScriptStopsTheServiceBeforeItIsReady) {
    ServiceProcess service(QStringLiteral("ZentBinIndexer"));
    // The step's only key is `replay`, which the service has to refuse with exit code 2 instead of
    // skipping it.
    const QJsonObject script{
        {QStringLiteral("rules"), QJsonArray{Rule(QStringLiteral("GetStats"),
                                                  {QJsonObject{{QStringLiteral("replay"), 1}}})}}};
    EXPECT_FALSE(service.Start({QStringLiteral("-script"), TrelTest::WriteServiceScript(script)}));
    // Start may fail before or after the process has ended, and waitForFinished returns false for
    // one no longer running, so the state is asked first.
    ASSERT_TRUE(service.Process().state() == QProcess::NotRunning ||
                service.Process().waitForFinished(ServiceProcess::kTimeoutMs));
    EXPECT_EQ(service.Process().exitCode(), 2);
}

} // namespace
