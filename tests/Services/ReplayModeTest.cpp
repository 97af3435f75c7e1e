/*
 * Starts the search service with a file of two prepared replies and checks that three requests
 * each bring both replies back under their own id. The requests are framed by hand and sent in two
 * uneven pieces, and the replies are then read in the order of the requests.
 */
#include "tests/Services/FrameClient.h"
#include "tests/Services/QtPrinters.h"
#include "tests/Services/ServiceProcess.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each request is answered with every document of the file, in order, its id put in: where
// "{id}" stands, or in place of the first MessageID value.
TEST(ReplayMode, AnswersEveryRequestWithTheFileUnderItsId) {
    ServiceProcess service(QStringLiteral("ZentSearch"));
    const QString replies = service.TempDir() + QStringLiteral("/replies.xml");
    {
        // The enclosing block closes the file, and so writes it out, before the service is started
        // on it.
        QFile file(replies);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply MessageID=\"0\">"
                   "<Result Action=\"ActionPartialResult\"/></ZentSearchReply>\n"
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply MessageID=\"{id}\">"
                   "<Result Action=\"ActionCompleted\"><V>{id}</V></Result></ZentSearchReply>\n");
    }
    ASSERT_TRUE(service.Start({QStringLiteral("-replay"), replies}));
    FrameClient client;
    ASSERT_TRUE(client.Connect(service.ServerPath(QStringLiteral("localsearch"))));

    // Documents are skipped unread, so they need not be XML; headers may arrive in pieces.
    QByteArray requests;
    // The ids include a negative one, to show that the sign survives both the header and the text.
    const qint32 ids[] = {5, 123456, -7};
    for (const qint32 id : ids) {
        const QByteArray document = "not parsed " + QByteArray::number(id);
        QByteArray header(8, '\0');
        for (int i = 0; i < 4; ++i) {
            // Stores the highest byte first: 123456 is 0001E240 in hexadecimal and becomes 00 01
            // E2 40. The unsigned cast turns -7 into FFFFFFF9 before shifting.
            header[i] = char(quint32(id) >> (24 - 8 * i));
            header[4 + i] = char(quint32(document.size()) >> (24 - 8 * i));
        }
        requests += header + document;
    }
    // The cut falls inside the first header's id; the second piece holds the rest of the three
    // requests.
    client.SendRaw(requests.left(3));
    client.SendRaw(requests.mid(3));

    for (const qint32 id : ids) {
        const QByteArray number = QByteArray::number(id);
        const std::optional<ReplyFrame> partial = client.ReadFrame();
        const std::optional<ReplyFrame> completed = client.ReadFrame();
        ASSERT_TRUE(partial && completed);
        EXPECT_EQ(partial->id, id);
        EXPECT_EQ(partial->document,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply MessageID=\"" +
                      number + "\"><Result Action=\"ActionPartialResult\"/></ZentSearchReply>");
        EXPECT_EQ(completed->id, id);
        // Only the first "{id}" is replaced, so the one inside the value element must come back
        // unchanged.
        EXPECT_EQ(
            completed->document,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply MessageID=\"" + number +
                "\"><Result Action=\"ActionCompleted\"><V>{id}</V></Result></ZentSearchReply>");
    }
}

} // namespace
