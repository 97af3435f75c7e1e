/*
 * Sends broken requests and broken frame headers to a running indexer and checks how it answers. A
 * document that cannot be used must bring an error reply and leave the connection open for the
 * next case, while a header with an impossible length must end its connection but not the service.
 */
#include "tests/Services/FrameClient.h"
#include "tests/Services/QtPrinters.h"
#include "tests/Services/ServiceProcess.h"

#include <gtest/gtest.h>

namespace {

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Service.Start());
        ASSERT_TRUE(m_Client.Connect(Path()));
    }
    QString Path() const { return m_Service.ServerPath(QStringLiteral("localbin")); }

    // Declared before the client, so it is destroyed after it: the connection closes first.
    ServiceProcess m_Service{QStringLiteral("ZentBinIndexer")};
    FrameClient m_Client;
};

TEST_F(BadInputTest, UnusableRequestsGetAnErrorUnderTheHeaderId) {
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* name;
        QByteArray document;
        const char* description;
    };
    // The frames go out under id 40, so the first document, which says 41, contradicts its header;
    // the error must still come back under 40.
    const Case cases[] = {
        {"mismatched id", RequestXml(41, QStringLiteral("GetStats")),
         "MessageID \"41\" does not match the frame id 40"},
        {"no MessageID", declaration + "<ZentSearchMessage Action=\"GetStats\"/>",
         "The request has no MessageID"},
        {"no Action", declaration + "<ZentSearchMessage MessageID=\"40\"/>",
         "The request has no Action"},
        {"unknown action", RequestXml(40, QStringLiteral("Reindex")), "Unknown action \"Reindex\""},
        {"broken off", declaration + "<ZentSearchMessage MessageID=\"40\" Action=\"GetStats\">",
         "Not a well-formed ZentSearchMessage"},
        {"another root", declaration + "<ZentSearchReply MessageID=\"40\"/>",
         "Not a well-formed ZentSearchMessage: the root element is ZentSearchReply"},
        {"not XML", QByteArray("\xff\xfe garbage", 10), "Not a well-formed ZentSearchMessage"},
        {"empty", QByteArray(), "Not a well-formed ZentSearchMessage"},
        {"query without text", RequestXml(40, QStringLiteral("Query"), QStringLiteral("<Col/>")),
         "The query has no Mob element"},
    };
    for (const Case& c : cases) {
        m_Client.Send(40, c.document);
        const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->id, 40) << c.name;
        EXPECT_TRUE(reply->document.contains("MessageID=\"40\"")) << c.name;
        EXPECT_EQ(ReplyAction(reply->document), QStringLiteral("Error")) << c.name;
        // Only the start is compared, so a case may leave out detail that follows the general
        // message.
        EXPECT_TRUE(ErrorText(reply->document).startsWith(QString::fromLatin1(c.description)))
            << c.name << ": " << ErrorText(reply->document).toStdString();
    }
}

TEST_F(BadInputTest, ImpossibleLengthsCloseOnlyThatConnection) {
    // Both headers carry id 5. The first length, FFFFFFFF, is -1 as a signed number; the second,
    // 04000001, is 67108865, one byte more than 64 MiB.
    for (const char* header : {"00000005FFFFFFFF", "0000000504000001"}) {
        FrameClient client;
        ASSERT_TRUE(client.Connect(Path()));
        client.SendRaw(QByteArray::fromHex(header) + "<?xml");
        EXPECT_TRUE(client.WaitClosed()) << header;
    }
    // The fixture's connection was opened before the bad ones and must still be served after them.
    m_Client.Send(6, RequestXml(6, QStringLiteral("GetStats")));
    const std::optional<ReplyFrame> reply = m_Client.ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyAction(reply->document), QStringLiteral("ActionCompleted"));
}

} // namespace
