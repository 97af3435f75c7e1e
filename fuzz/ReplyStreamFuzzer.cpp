// The reply stream as the worker sees it: any bytes, cut into arbitrary reads, arrive on the
// worker's own connected socket and go through its frame reading and reply dispatch into
// futures of every kind. The worker runs on the fuzzer's thread and is reached only through
// its public slots: a launch with an initialisation already cancelled gives it its server name
// without starting a service, and the fuzzer serves that name itself.

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientLink.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/IFutureCompletor.h"
#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Platform/IQelHostString.h"
#include "Qel/QelModule.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kDeadlineMs = 5000;

// One request of each kind, under the ids 1 to 6, so that inputs can name them.
struct Request {
    QelCreateInstanceFn creator;
    const char* action;
};
const Request kRequests[] = {
    {&TrelImpl::CreateFindMobFuture, "Query"},
    {&TrelImpl::CreateGetIndexStatsFuture, "GetStats"},
    {&TrelImpl::CreateGetPropertyFuture, "GetProperty"},
    {&TrelImpl::CreateSendXMLFuture, "Anything"},
    {&TrelImpl::CreateSearchFuture, "SetProperty"},
    {&TrelImpl::CreateFindMobFuture, "Query"},
};
constexpr int kRequestCount = int(sizeof kRequests / sizeof kRequests[0]);

// What lives for the whole run: the application (timers and sockets need its event
// dispatcher), the server that stands where the service would, and the client whose worker
// each input gets.
struct Rig {
    QCoreApplication* app = nullptr;
    QLocalServer* server = nullptr;
    TrelImpl::CSearchClient* client = nullptr;
};

Rig& TheRig() {
    static Rig rig = [] {
        std::signal(SIGPIPE, SIG_IGN);
        // Local server names live in TMPDIR: a folder of its own keeps parallel runs apart.
        // Removed at exit with everything in it.
        static QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/trel-fuzz-XXXXXX"));
        qputenv("TMPDIR", QFile::encodeName(scratch.path()));
        Rig made;
        static int argc = 1;
        static char name[] = "fuzz_reply_stream";
        static char* argv[] = {name, nullptr};
        made.app = new QCoreApplication(argc, argv);
        // Supervision never interferes within one input.
        TrelImpl::SearchClientTimings timings;
        timings.checkSocketMs = 3600 * 1000;
        TrelImpl::SetSearchClientTimings(timings);
        made.server = new QLocalServer;
        const QString serverName = TrelImpl::IndexerServerName(TrelImpl::kIndexerBin);
        QLocalServer::removeServer(serverName);
        FuzzCheck(made.server->listen(serverName), "the fuzzer serves the service's name");
        Trel::ISearchClient* client = nullptr;
        FuzzCheck(TrelImpl::CSearchClient::Create(FuzzHost(), nullptr, Trel::IID_ISearchClient,
                                                  reinterpret_cast<void**>(&client)) == kQelOk,
                  "the client is created");
        made.client = static_cast<TrelImpl::CSearchClient*>(client);
        made.client->SetIndexerKind(TrelImpl::kIndexerBin);
        return made;
    }();
    return rig;
}

void RunEventsUntil(const std::function<bool()>& done, const char* what) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        FuzzCheck(elapsed.elapsed() < kDeadlineMs, what);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Bytes written to the worker that its socket has not taken from the kernel yet.
int UnreadByWorker(QLocalSocket* peer) {
    int queued = 0;
    if (::ioctl(static_cast<int>(peer->socketDescriptor()), SIOCOUTQ, &queued) != 0) {
        return 0;
    }
    return queued;
}

// Counts the whole frames among the bytes the worker wrote.
int CountFrames(const QByteArray& bytes) {
    int frames = 0;
    for (int at = 0; at + TrelImpl::kFrameHeaderSize <= bytes.size(); ++frames) {
        const qint32 length = qFromBigEndian<qint32>(bytes.constData() + at + 4);
        at += TrelImpl::kFrameHeaderSize + length;
        if (at > bytes.size()) {
            break;
        }
    }
    return frames;
}

QelRef<Trel::ISearchFuture> MakeRequest(const Request& request, int32_t id,
                                        TrelImpl::SearchClientWorker* worker) {
    QelRef<Trel::ISearchFuture> future;
    FuzzCheck(request.creator(FuzzHost(), nullptr, Trel::IID_ISearchFuture, future.putVoid()) ==
                  kQelOk,
              "the request's future is created");
    future.query<Trel::IFutureCompletor>(Trel::IID_IFutureCompletor)
        ->SetRequestId(static_cast<uint32_t>(id));
    QByteArray document;
    {
        QXmlStreamWriter writer(&document);
        TrelImpl::StartSearchMessage(TrelImpl::kIndexerBin, request.action, id, writer);
        writer.writeEndElement();
    }
    worker->EnqueueMessage(TrelImpl::ClientMessage(future.get(), std::move(document)));
    return future;
}

// Reads whatever the future gathered, as a host would once it is complete.
void ReadPayload(const QelRef<Trel::ISearchFuture>& future) {
    if (auto search =
            future.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture)) {
        uint32_t count = 0;
        search->GetResultCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            QelRef<IQelHostString> value;
            FuzzCheck(search->GetResult(i, nullptr, value.put()) == kQelOk, "a result reads");
        }
    }
    if (auto stats = future.query<Trel::ISearchClientGetIndexStatsFuture>(
            Trel::IID_ISearchClientGetIndexStatsFuture)) {
        uint32_t count = 0;
        stats->GetBinCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            const char16_t* name = nullptr;
            FuzzCheck(stats->GetBinStats(i, &name, nullptr, nullptr) == kQelOk && name,
                      "a record reads");
        }
    }
    if (auto property = future.query<Trel::ISearchClientGetPropertyFuture>(
            Trel::IID_ISearchClientGetPropertyFuture)) {
        uint32_t count = 0;
        property->GetValueCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            QelRef<IQelHostString> value;
            FuzzCheck(property->GetValue(value.put(), static_cast<int32_t>(i)) == kQelOk,
                      "a value reads");
        }
    }
    if (auto xml =
            future.query<Trel::ISearchClientSendXMLFuture>(Trel::IID_ISearchClientSendXMLFuture)) {
        QelRef<IQelHostString> reply;
        while (xml->TakeReply(reply.put()) == kQelOk) {
            HostStringBytes(reply.get());
        }
    }
}

// A worker on this thread, connected to the fuzzer's server, with one request of each kind
// written and waiting for its replies.
class ConnectedWorker {
public:
    explicit ConnectedWorker(Rig& rig)
        : m_Link(std::make_shared<TrelImpl::SearchClientLink>(rig.client)),
          m_Worker(new TrelImpl::SearchClientWorker(m_Link, nullptr, nullptr)) {
        m_Link->AttachWorker(m_Worker);
        m_Worker->threadStarted();
        TakeServerName();
        // The launcher's announcement, as the worker receives it.
        QMetaObject::invokeMethod(m_Worker, "slotAppLaunched", Qt::DirectConnection);
        FuzzCheck(rig.server->waitForNewConnection(kDeadlineMs), "the worker connects");
        m_Peer.reset(rig.server->nextPendingConnection());
        // The state a first connection gives, which lets the worker write.
        rig.client->SetState(TrelImpl::Connected);
        for (int i = 0; i < kRequestCount; ++i) {
            m_Futures.push_back(MakeRequest(kRequests[i], i + 1, m_Worker));
        }
        m_Worker->WakeThread();
        RunEventsUntil(
            [this] {
                m_Written.append(m_Peer->readAll());
                return CountFrames(m_Written) >= kRequestCount;
            },
            "every request is written once the worker is connected");
    }

    void CancelAsFlagged(uint8_t flags) {
        for (int i = 0; i < kRequestCount; ++i) {
            if (flags & (1u << i)) {
                m_Futures[static_cast<size_t>(i)]->Cancel();
            }
        }
    }

    // One read on the worker's side per piece: the next piece is written only once the
    // worker's socket has taken the last one from the kernel.
    void Feed(const QByteArray& piece) {
        if (m_Peer->state() != QLocalSocket::ConnectedState) {
            return;
        }
        m_Peer->write(piece);
        m_Peer->flush();
        RunEventsUntil(
            [this] {
                m_Peer->readAll();
                return m_Peer->state() != QLocalSocket::ConnectedState ||
                       UnreadByWorker(m_Peer.get()) == 0;
            },
            "the worker reads every byte that arrives");
    }

    // The thread's end, then the deferred delete that follows it.
    void Finish() {
        QPointer<TrelImpl::SearchClientWorker> worker(m_Worker);
        m_Worker->threadFinished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FuzzCheck(worker.isNull(), "the worker deletes itself when its thread ends");
        for (const QelRef<Trel::ISearchFuture>& future : m_Futures) {
            FuzzCheck(future->CheckCompletion() == kQelOk,
                      "every request is complete once the worker has gone");
            ReadPayload(future);
        }
        m_Futures.clear();
        m_Peer->abort();
        m_Peer.reset();
    }

private:
    void TakeServerName() {
        QelRef<Trel::ISearchFuture> init;
        TrelImpl::CreateSearchFuture(FuzzHost(), nullptr, Trel::IID_ISearchFuture, init.putVoid());
        init->Cancel();
        m_Worker->LaunchServer(init.get());
        FuzzCheck(init->CheckCompletion() == kQelOk && init->GetResultCode() == kQelCancelled,
                  "a cancelled initialisation launches nothing");
    }

    std::shared_ptr<TrelImpl::SearchClientLink> m_Link;
    TrelImpl::SearchClientWorker* m_Worker;
    std::unique_ptr<QLocalSocket> m_Peer;
    std::vector<QelRef<Trel::ISearchFuture>> m_Futures;
    QByteArray m_Written;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Rig& rig = TheRig();
    const uint32_t before = GetObjectCount();
    {
        const FuzzInput input(data, size);
        ConnectedWorker worker(rig);
        worker.CancelAsFlagged(input.Flags());
        for (const QByteArray& piece : input.Pieces()) {
            worker.Feed(piece);
        }
        worker.Finish();
    }
    CheckNoComponentLeft(before);
    return 0;
}
