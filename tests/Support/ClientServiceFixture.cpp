/*
 * Runs real search clients against a scripted service process and checks at the end that nothing
 * is left behind. SetUp puts the timings in place before a client is made; the helpers then take a
 * client from an empty place through creation and service arguments to a connected state. Futures
 * from Initialize, SendXml and GetStats pass through Track into one mutex-guarded list, which
 * TearDown checks once the clients are stopped. What the service saw is read back by polling the
 * client's record file.
 */
#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostUnknown.h"
#include "tests/Support/Utf16.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <atomic>

// The module's own unload check, linked into the test beside the plug-in's code.
extern "C" QelResult QelCanUnloadNow(IQelUnknown* host);

namespace TrelTest {

void ClientServiceFixture::SetUp() {
    // Short enough for tests, long enough that no retry storms a slow machine.
    m_Timings.connectRetryMs = 20;
    m_Timings.relaunchAfterLateDropMs = 50;
    m_Timings.relaunchAfterEarlyDropMs = 50;
    m_Timings.earlyDropWindowMs = 30000;
    m_Timings.checkSocketMs = 120000;
    // The same deadline that Outcome gives a future.
    m_Timings.stopWaitMs = kDeadlineMs;
    TrelImpl::SetSearchClientTimings(m_Timings);
    m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
}

// The order matters: clients are stopped first, then the futures are checked, then every reference
// the fixture holds on them is released, and only then is the module asked whether it can unload.
void ClientServiceFixture::TearDown() {
    for (const std::unique_ptr<Client>& client : m_Clients) {
        Stop(*client);
    }
    m_Clients.clear();
    std::vector<QelRef<Trel::ISearchFuture>> tracked;
    {
        std::lock_guard<std::mutex> lock(m_TrackedMutex);
        // Swapping the list out keeps the lock short: no future is queried or released while it is
        // held.
        tracked.swap(m_Tracked);
    }
    for (const QelRef<Trel::ISearchFuture>& future : tracked) {
        // Only completion is required here; a request that failed or was cancelled passes too.
        EXPECT_EQ(future->CheckCompletion(), kQelOk)
            << "request " << future->GetRequestId() << " never completed";
    }
    // These references must go before the unload check, as a future still held would keep the
    // module from unloading.
    tracked.clear();
    // The worker lets go of the stop future just after it signals it, so the last references
    // may take a moment to go after the host has seen the stop complete.
    const bool unloadable = WaitUntil([this] { return QelCanUnloadNow(m_Host.get()) == kQelOk; });
    char alive[256];
    // The report is built only when the expectation fails, since GoogleTest evaluates the streamed
    // text only then.
    EXPECT_TRUE(unloadable) << "alive: " << QelLiveObjects::Report(alive, sizeof alive);
}

// Each client is allocated on its own, so the returned reference stays good when the vector grows
// with later clients.
ClientServiceFixture::Client& ClientServiceFixture::AddClient() {
    // A record of its own per client, also when all tests run in one process.
    static std::atomic<int> s_Records{0};
    auto added = std::make_unique<Client>();
    added->record = QDir::tempPath() + QStringLiteral("/record-%1.jsonl").arg(++s_Records);
    m_Clients.push_back(std::move(added));
    return *m_Clients.back();
}

// A fatal assertion in MakeClientIn returns only from that function, so a client comes back even
// when creation failed. Initialize asserts on the missing object and Stop passes over it.
ClientServiceFixture::Client& ClientServiceFixture::MakeClient(int32_t kind,
                                                               const QJsonObject& script,
                                                               const QStringList& arguments) {
    Client& client = AddClient();
    MakeClientIn(client, kind, script, arguments);
    return client;
}

void ClientServiceFixture::MakeClientIn(Client& made, int32_t kind, const QJsonObject& script,
                                        const QStringList& arguments) {
    // Drops the init future of a replaced client, so that it is not taken for the new one's.
    made.init.reset();
    ASSERT_EQ(TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                              made.client.putVoid()),
              kQelOk);
    made.Impl()->SetIndexerKind(kind);
    if (!script.isEmpty()) {
        EXPECT_EQ(made.client->AddServiceArgument(u"-script", Utf16(WriteServiceScript(script))),
                  kQelOk);
    }
    EXPECT_EQ(made.client->AddServiceArgument(u"-record", Utf16(made.record)), kQelOk);
    // Words are taken in pairs and a last word without a value is dropped: with three words, i = 0
    // adds the first two, and i = 2 ends the loop because 3 < 3 is false.
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        EXPECT_EQ(made.client->AddServiceArgument(Utf16(arguments[i]), Utf16(arguments[i + 1])),
                  kQelOk);
    }
}

ClientServiceFixture::Client& ClientServiceFixture::StartClient(int32_t kind,
                                                                const QJsonObject& script,
                                                                const QStringList& arguments) {
    Client& client = MakeClient(kind, script, arguments);
    Connect(client);
    return client;
}

void ClientServiceFixture::Connect(Client& client) {
    Initialize(client);
    ASSERT_EQ(Outcome(client.init.get()), kQelOk) << ErrorText(client.init.get()).constData();
    ASSERT_EQ(client.client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
}

void ClientServiceFixture::Initialize(Client& client) {
    ASSERT_TRUE(client.client) << "no client made";
    ASSERT_EQ(client.client->Initialize(client.init.put()), kQelOk);
    // Tracked as well as kept in the client, so a test that never waits for initialisation still
    // has its completion checked.
    Track(client.init);
}

// TearDown calls this for every client, so one that was never created or initialised, or that is
// already shutting down, is left alone.
void ClientServiceFixture::Stop(Client& client) {
    if (!client.client) {
        return;
    }
    const uint32_t state = client.client->GetState();
    if (state == TrelImpl::NotInitialized || state == TrelImpl::ShuttingDown) {
        return;
    }
    QelRef<Trel::ISearchFuture> stop;
    ASSERT_EQ(client.client->Shutdown(stop.put()), kQelOk);
    EXPECT_EQ(Outcome(stop.get()), kQelOk);
}

// A null future is handed back but not kept, so TearDown can use every entry without a check.
QelRef<Trel::ISearchFuture> ClientServiceFixture::Track(QelRef<Trel::ISearchFuture> future) {
    std::lock_guard<std::mutex> lock(m_TrackedMutex);
    if (future) {
        m_Tracked.push_back(future);
    }
    return future;
}

// The document is built for the client's own indexer kind and carries the given id, which
// WaitForFrame can then look for in the record.
QelRef<Trel::ISearchFuture> ClientServiceFixture::SendXml(Client& client, int32_t id,
                                                          const char* action) {
    const QByteArray document =
        TrelImpl::BuildEmptySearchMessage(client.Impl()->GetIndexerKind(), action, id);
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(client.client->SendXML(document.constData(), static_cast<uint32_t>(document.size()),
                                     future.put()),
              kQelOk);
    return Track(future);
}

QelRef<Trel::ISearchFuture> ClientServiceFixture::GetStats(Client& client) {
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(client.client->GetIndexStats(false, future.put()), kQelOk);
    return Track(future);
}

// Returns 0 while there is no pid to read: the file is missing, its first line has no newline yet,
// or that line holds no pid.
qint64 ClientServiceFixture::RecordedPid(const QString& record) {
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

// Each poll looks through the whole record, so a frame that arrived before the call counts as
// well.
bool ClientServiceFixture::WaitForFrame(const Client& client, int32_t id) const {
    return WaitForRecord(client, [id](const ServiceRecord& record) {
        for (const RecordedFrame& frame : record.frames) {
            if (frame.id == id) {
                return true;
            }
        }
        return false;
    });
}

bool ClientServiceFixture::WaitForRelaunch(const Client& client, qint64 pid) const {
    return WaitForRecord(client, [&client, pid](const ServiceRecord&) {
        // A pid of 0 means the record is not readable yet, so the wait goes on. With an old pid of
        // 41, readings of 41, 0 and 57 give false, false and true.
        const qint64 now = RecordedPid(client.record);
        return now != 0 && now != pid;
    });
}

} // namespace TrelTest
