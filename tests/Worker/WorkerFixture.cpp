/*
 * Drives a search client inside the test process against a service that follows a JSON script and
 * records the frames it gets. SetUp prepares the timings, the host and the record path that
 * MakeClient needs; StartClient then goes on to a connected client, and TearDown shuts it down
 * before letting go of it. Free functions build scripts, read recorded frames and unpack futures.
 * LogCapture stands apart and gathers Qt's log messages in state shared by the whole process.
 */
#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <QDir>
#include <QMutexLocker>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace TrelTest {

namespace {

QMutex g_LogMutex;
QStringList g_LogLines;   // guarded by g_LogMutex
bool g_Capturing = false; // guarded by g_LogMutex

// The result points into the string's own buffer, so it is valid only while `text` lives
// unchanged; for a temporary that is the end of the full expression.
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

QJsonObject Rule(const QString& action, const QJsonArray& steps) {
    return {{QStringLiteral("action"), action}, {QStringLiteral("steps"), steps}};
}

QJsonObject Script(const QJsonArray& rules, const QString& otherwise) {
    return {{QStringLiteral("rules"), rules}, {QStringLiteral("otherwise"), otherwise}};
}

// Looks at the first element only. A document without one, or whose first element has no Action,
// gives an empty string.
QString ActionOf(const RecordedFrame& frame) {
    QXmlStreamReader reader(frame.document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            return reader.attributes().value(QStringLiteral("Action")).toString();
        }
    }
    return QString();
}

// Counts frames, not occurrences: a frame that names the property twice adds 1.
int CountProperty(const ServiceRecord& record, const QString& property) {
    const QByteArray element = "<Property>" + property.toUtf8() + "</Property>";
    int count = 0;
    for (const RecordedFrame& frame : record.frames) {
        count += frame.document.contains(element) ? 1 : 0;
    }
    return count;
}

LogCapture::LogCapture() {
    {
        // Clearing and switching on come before the handler is installed, so its first message is
        // kept and no line of an earlier capture remains.
        QMutexLocker lock(&g_LogMutex);
        g_LogLines.clear();
        g_Capturing = true;
    }
    m_Previous = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture() {
    // Another thread may still be inside Handler when the old one is put back; once the flag is
    // down, its message is dropped.
    qInstallMessageHandler(m_Previous);
    QMutexLocker lock(&g_LogMutex);
    g_Capturing = false;
}

bool LogCapture::Contains(const QString& text) const {
    QMutexLocker lock(&g_LogMutex);
    for (const QString& line : g_LogLines) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

// Qt takes a plain function here, hence the global state, and may call it from any thread, hence
// the lock. Messages are not passed on to the previous handler, so a capture also keeps them from
// being printed.
void LogCapture::Handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&g_LogMutex);
    if (g_Capturing) {
        g_LogLines.append(text);
    }
}

void WorkerFixture::SetUp() {
    // Short enough for tests, long enough that no retry storms a slow machine.
    m_Timings.connectRetryMs = 20;
    m_Timings.relaunchAfterLateDropMs = 50;
    m_Timings.relaunchAfterEarlyDropMs = 50;
    m_Timings.earlyDropWindowMs = 30000;
    m_Timings.checkSocketMs = 120000;
    m_Timings.stopWaitMs = kDeadlineMs;
    TrelImpl::SetSearchClientTimings(m_Timings);
    m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    // A record of its own per test, also when all tests run in one process.
    static int s_Tests = 0;
    // The counter is static because GoogleTest makes a new fixture object for each test: the first
    // gets record-1.jsonl, the second record-2.jsonl.
    m_RecordPath = QDir::tempPath() + QStringLiteral("/record-%1.jsonl").arg(++s_Tests);
}

void WorkerFixture::TearDown() {
    if (m_Client) {
        // A failed ASSERT in StopClient returns from that method only, so the references below are
        // still released.
        StopClient();
    }
    m_InitFuture.reset();
    m_Client.reset();
}

void WorkerFixture::MakeClient(int32_t kind, const QJsonObject& script) {
    ASSERT_EQ(TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                              m_Client.putVoid()),
              kQelOk);
    Client()->SetIndexerKind(kind);
    // With an empty script the service gets no -script argument at all; the record is asked for
    // either way.
    if (!script.isEmpty()) {
        ASSERT_EQ(m_Client->AddServiceArgument(u"-script", Utf16(WriteServiceScript(script))),
                  kQelOk);
    }
    ASSERT_EQ(m_Client->AddServiceArgument(u"-record", Utf16(m_RecordPath)), kQelOk);
}

void WorkerFixture::StartClient(int32_t kind, const QJsonObject& script) {
    MakeClient(kind, script);
    Initialize();
    ASSERT_EQ(Outcome(m_InitFuture.get()), kQelOk);
    ASSERT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
}

void WorkerFixture::Initialize() {
    ASSERT_EQ(m_Client->Initialize(m_InitFuture.put()), kQelOk);
}

void WorkerFixture::StopClient() {
    const uint32_t state = m_Client->GetState();
    // A client that was never initialized or is already shutting down is left alone, so a test may
    // stop its client itself before TearDown does.
    if (state == TrelImpl::NotInitialized || state == TrelImpl::ShuttingDown) {
        return;
    }
    QelRef<Trel::ISearchFuture> stop;
    ASSERT_EQ(m_Client->Shutdown(stop.put()), kQelOk);
    ASSERT_EQ(Outcome(stop.get()), kQelOk);
}

QelRef<Trel::ISearchFuture> WorkerFixture::SendXml(int32_t id, const char* action) {
    QByteArray document;
    {
        // The block ends the writer's life before the finished bytes are read below.
        QXmlStreamWriter writer(&document);
        TrelImpl::StartSearchMessage(Client()->GetIndexerKind(), action, id, writer);
        writer.writeEndElement();
    }
    QelRef<Trel::ISearchFuture> future;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so can't be used in a
    // function that returns one.
    EXPECT_EQ(m_Client->SendXML(document.constData(), static_cast<uint32_t>(document.size()),
                                future.put()),
              kQelOk);
    return future;
}

QelRef<Trel::ISearchFuture> WorkerFixture::GetStats() {
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(m_Client->GetIndexStats(false, future.put()), kQelOk);
    return future;
}

bool WorkerFixture::WaitForFrame(int32_t id) const {
    return WaitForRecord([id](const ServiceRecord& record) {
        for (const RecordedFrame& frame : record.frames) {
            if (frame.id == id) {
                return true;
            }
        }
        return false;
    });
}

QelResult Outcome(Trel::ISearchFuture* future) {
    // A missing future and one that is too slow end alike: the test is marked as failed but goes
    // on, with kQelNotComplete as the result.
    if (!future || future->WaitFor(kDeadlineMs) != kQelOk) {
        ADD_FAILURE() << "the future did not complete in time";
        return kQelNotComplete;
    }
    return future->GetResultCode();
}

QByteArray ErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    if (QelFailed(future->GetErrorInfo(message.put(), nullptr, nullptr)) || !message) {
        // A visible placeholder, so that a comparison with the expected text fails with a readable
        // message.
        return "<no error info>";
    }
    return QelHostStringText(message.get());
}

QList<QByteArray> Replies(Trel::ISearchFuture* future) {
    QList<QByteArray> replies;
    QelRef<Trel::ISearchClientSendXMLFuture> typed =
        QelRef<Trel::ISearchFuture>(future).query<Trel::ISearchClientSendXMLFuture>(
            Trel::IID_ISearchClientSendXMLFuture);
    QelRef<IQelHostString> reply;
    // Ends at the first call that fails or hands out no reply. A future without the SendXML
    // interface gives an empty list.
    while (typed && typed->TakeReply(reply.put()) == kQelOk && reply) {
        replies.append(QelHostStringText(reply.get()));
    }
    return replies;
}

} // namespace TrelTest
