/*
 * Runs search clients against a scripted service for the fault tests and checks after each test
 * that nothing is left behind. Small builders put the script together as JSON; each client passes
 * it on as a service argument along with the path of a record file, from which the wait helpers
 * learn what reached the service. Futures given to Track are kept until TearDown, which stops the
 * clients, expects those futures to be complete and then waits for the module to become
 * unloadable. Captured log lines are static state behind a mutex, as messages may come from
 * several threads.
 */
#include "tests/Faults/FaultFixture.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include <QXmlStreamWriter>
#include <mutex>

// The module's own unload check, compiled into the test beside the plug-in's code.
extern "C" QelResult QelCanUnloadNow(IQelUnknown* host);

namespace TrelTest {

namespace {

// The time between two looks at a condition in WaitUntil, so a wait can overrun its limit by about
// this much.
constexpr int kPollMs = 10;

// A standard mutex, as the thread sanitizer sees its ordering (QMutex locks inside Qt).
std::mutex g_LogMutex;
// Shared by all LogCapture objects, so only one may be alive at a time: a second would clear the
// first one's lines and end its capture.
QStringList g_LogLines;   // guarded by g_LogMutex
bool g_Capturing = false; // guarded by g_LogMutex

// The result points into the given string and is good only while that string lives unchanged. A
// temporary lasts until the end of the full expression, which is enough for a call's argument.
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

QJsonObject Step(const char* key, const QJsonValue& value) {
    return {{QString::fromLatin1(key), value}};
}

QJsonObject Rule(const QString& action, const QJsonArray& steps) {
    return {{QStringLiteral("action"), action}, {QStringLiteral("steps"), steps}};
}

QJsonObject Script(const QJsonArray& rules, const QString& otherwise) {
    return {{QStringLiteral("rules"), rules}, {QStringLiteral("otherwise"), otherwise}};
}

// The length is not checked against the text that follows, so a case can announce 1 << 20 bytes
// and then send sixteen, or announce -1.
QJsonObject RawHeader(int32_t id, int32_t length, const QString& then) {
    return {{QStringLiteral("rawHeader"),
             QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("length"), length}}},
            {QStringLiteral("then"), then}};
}

// Looks at the condition from a timer inside a local event loop, so events queued for the calling
// thread are still delivered during the wait; sleeping would hold them up.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    if (pred()) {
        return true;
    }
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The condition is tested before the deadline, so one that becomes true by the last tick
        // still counts as met.
        held = pred();
        if (held || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start(kPollMs);
    loop.exec();
    return held;
}

// Blocks until the future completes. A null or late future is recorded as a failure and comes back
// as kQelNotComplete, so a test goes on instead of hanging.
QelResult Outcome(Trel::ISearchFuture* future) {
    if (!future || future->WaitFor(kDeadlineMs) != kQelOk) {
        ADD_FAILURE() << "the future did not complete in time";
        return kQelNotComplete;
    }
    return future->GetResultCode();
}

// Gives a fixed text when there is no message, so a failed comparison still prints something
// readable. The future must not be null.
QByteArray ErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    if (QelFailed(future->GetErrorInfo(message.put(), nullptr, nullptr)) || !message) {
        return "<no error info>";
    }
    return QelHostStringText(message.get());
}

LogCapture::LogCapture() {
    {
        // Cleared and switched on before the handler is installed, so the first message to arrive
        // is already kept.
        std::lock_guard<std::mutex> lock(g_LogMutex);
        g_LogLines.clear();
        g_Capturing = true;
    }
    m_Previous = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture() {
    // The previous handler goes back first. A thread still inside Handler then either adds its
    // line before the flag is cleared or finds capturing off.
    qInstallMessageHandler(m_Previous);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Capturing = false;
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// logging.
QStringList LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(g_LogMutex);
    return g_LogLines;
}

// Searches the whole formatted line, so the text may also match the file or function name in front
// of the message.
bool LogCapture::Contains(const QString& text) const {
    for (const QString& line : Lines()) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

// Keeps what the default handler would print, with the context it is given.
void LogCapture::Handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
    std::lock_guard<std::mutex> lock(g_LogMutex);
    if (g_Capturing) {
        // Qt leaves file and function null where code is built without message context, hence the
        // empty defaults. Function and text go into one arg call, so a place marker inside the
        // function name is not filled with the message.
        g_LogLines.append(
            QStringLiteral("%1:%2 %3: %4")
                .arg(QString::fromUtf8(context.file ? context.file : ""))
                .arg(context.line)
                .arg(QString::fromUtf8(context.function ? context.function : ""), text));
    }
}

void FaultFixture::SetUp() {
    // Short enough for tests, long enough that no retry storms a slow machine.
    m_Timings.connectRetryMs = 20;
    m_Timings.relaunchAfterLateDropMs = 50;
    m_Timings.relaunchAfterEarlyDropMs = 50;
    m_Timings.earlyDropWindowMs = 30000;
    m_Timings.checkSocketMs = 120000;
    m_Timings.stopWaitMs = kDeadlineMs;
    // Handed over before any client is made. A test that needs another value changes m_Timings and
    // calls this again before StartClient, as the stalled frame cases do.
    TrelImpl::SetSearchClientTimings(m_Timings);
    m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
}

void FaultFixture::TearDown() {
    // Stopping comes before the futures are checked, because a request the service never answered
    // is only ended by its client's stop.
    for (const std::unique_ptr<Client>& client : m_Clients) {
        Stop(*client);
    }
    m_Clients.clear();
    std::vector<QelRef<Trel::ISearchFuture>> tracked;
    {
        std::lock_guard<std::mutex> lock(m_TrackedMutex);
        // Swapped out so that the lock is not held while the futures are checked and released.
        tracked.swap(m_Tracked);
    }
    for (size_t i = 0; i < tracked.size(); ++i) {
        EXPECT_EQ(tracked[i]->CheckCompletion(), kQelOk)
            << "request " << tracked[i]->GetRequestId() << " never completed";
    }
    // The fixture's own references have to go before the unload check, which would otherwise be
    // looking at futures that only the test keeps alive.
    tracked.clear();
    // The worker lets go of the stop future just after it signals it, so the last references
    // may take a moment to go after the host has seen the stop complete.
    const bool unloadable = WaitUntil([this] { return QelCanUnloadNow(m_Host.get()) == kQelOk; });
    char alive[256];
    EXPECT_TRUE(unloadable) << "alive: " << QelLiveObjects::Report(alive, sizeof alive);
}

FaultFixture::Client& FaultFixture::MakeClient(int32_t kind, const QJsonObject& script,
                                               const QStringList& arguments) {
    // Runs on across tests, so each client in the process gets its own file: record-1.jsonl,
    // record-2.jsonl and so on. Neither this number nor m_Clients is locked, so clients must be
    // made on one thread at a time.
    static int s_Records = 0;
    auto made = std::make_unique<Client>();
    made->record = QDir::tempPath() + QStringLiteral("/record-%1.jsonl").arg(++s_Records);
    EXPECT_EQ(TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                              made->client.putVoid()),
              kQelOk);
    static_cast<TrelImpl::CSearchClient*>(made->client.get())->SetIndexerKind(kind);
    if (!script.isEmpty()) {
        EXPECT_EQ(made->client->AddServiceArgument(u"-script", Utf16(WriteServiceScript(script))),
                  kQelOk);
    }
    EXPECT_EQ(made->client->AddServiceArgument(u"-record", Utf16(made->record)), kQelOk);
    // Names and values take turns in the list. A last name without a value is left out: of three
    // strings only the first two are passed on.
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        EXPECT_EQ(made->client->AddServiceArgument(Utf16(arguments[i]), Utf16(arguments[i + 1])),
                  kQelOk);
    }
    m_Clients.push_back(std::move(made));
    // The reference stays good when more clients are added, since the vector holds pointers and
    // only those move. It ends when TearDown clears the vector.
    return *m_Clients.back();
}

FaultFixture::Client& FaultFixture::StartClient(int32_t kind, const QJsonObject& script,
                                                const QStringList& arguments) {
    Client& client = MakeClient(kind, script, arguments);
    Initialize(client);
    // Waiting here lets a test begin with a connected client. A failure is recorded but does not
    // stop the test, and the client is returned all the same.
    EXPECT_EQ(Outcome(client.init.get()), kQelOk);
    EXPECT_EQ(client.client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
    return client;
}

void FaultFixture::Initialize(Client& client) {
    ASSERT_EQ(client.client->Initialize(client.init.put()), kQelOk);
    Track(client.init);
}

void FaultFixture::Stop(Client& client) {
    if (!client.client) {
        return;
    }
    // Makes a second stop harmless: TearDown calls this for every client, including those a test
    // has already stopped and those never initialized.
    const uint32_t state = client.client->GetState();
    if (state == TrelImpl::NotInitialized || state == TrelImpl::ShuttingDown) {
        return;
    }
    QelRef<Trel::ISearchFuture> stop;
    ASSERT_EQ(client.client->Shutdown(stop.put()), kQelOk);
    EXPECT_EQ(Outcome(stop.get()), kQelOk);
}

// Returns what it was given, so a call can be wrapped in place. It locks because host threads use
// it too, and skips null because TearDown dereferences each entry.
QelRef<Trel::ISearchFuture> FaultFixture::Track(QelRef<Trel::ISearchFuture> future) {
    std::lock_guard<std::mutex> lock(m_TrackedMutex);
    if (future) {
        m_Tracked.push_back(future);
    }
    return future;
}

QelRef<Trel::ISearchFuture> FaultFixture::SendXml(Client& client, int32_t id, const char* action) {
    QByteArray document;
    {
        // StartSearchMessage leaves its element open, so it is closed here; the scope then ends
        // the writer before the document is read.
        QXmlStreamWriter writer(&document);
        TrelImpl::StartSearchMessage(
            static_cast<TrelImpl::CSearchClient*>(client.client.get())->GetIndexerKind(), action,
            id, writer);
        writer.writeEndElement();
    }
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(client.client->SendXML(document.constData(), static_cast<uint32_t>(document.size()),
                                     future.put()),
              kQelOk);
    return Track(future);
}

QelRef<Trel::ISearchFuture> FaultFixture::GetStats(Client& client) {
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(client.client->GetIndexStats(false, future.put()), kQelOk);
    return Track(future);
}

// Reads only the first line. A missing file, a line without its newline yet or one without a pid
// gives 0, which callers take as not known yet.
qint64 FaultFixture::RecordedPid(const QString& record) {
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray first = file.readLine();
    if (!first.endsWith('\n')) {
        return 0;
    }
    return static_cast<qint64>(
        QJsonDocument::fromJson(first).object().value(QStringLiteral("pid")).toDouble());
}

bool FaultFixture::WaitForFrame(const Client& client, int32_t id) const {
    return WaitForRecord(client, [id](const ServiceRecord& record) {
        for (const RecordedFrame& frame : record.frames) {
            if (frame.id == id) {
                return true;
            }
        }
        return false;
    });
}

bool FaultFixture::WaitForRelaunch(const Client& client, qint64 pid) const {
    return WaitForRecord(client, [&client, pid](const ServiceRecord&) {
        // Read afresh at each look. With an old pid of 100, reads of 100 and then 0 keep waiting,
        // and 240 ends the wait, so a record that is just being rewritten does not pass for a
        // relaunch.
        const qint64 now = RecordedPid(client.record);
        return now != 0 && now != pid;
    });
}

} // namespace TrelTest
