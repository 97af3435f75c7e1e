#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"

#include "Implementation/Orm/TrelSearch/Client/FutureOutcome.h"
#include "Implementation/Orm/TrelSearch/Client/LogCategories.h"
#include "Implementation/Orm/TrelSearch/Client/PeerIdentity.h"
#include "Implementation/Orm/TrelSearch/Client/ProtocolTrace.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientLink.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Client/SearchThreadReaper.h"
#include "Platform/TrelAppLauncher.h"
#include "Platform/ZnText.h"

#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <cstdint>
#include <utility>

namespace TrelImpl {

namespace {

// Required as they stand: the hosts' log readers and the text library's keys match these word
// for word.
constexpr const char kRequiredFailedToStartKey[] = "Failed to start server";
constexpr const char kRequiredProcessNameEmpty[] = "Process name empty";
constexpr const char kRequiredConnectingButCanceled[] = "Connecting but Canceled!!!!!";
constexpr const char kRequiredNotActiveSocketError[] = "App was not active and socket error";
constexpr const char kRequiredLengthDiffers[] = "Message length differs";
constexpr const char kRequiredRemainingBytes[] = "m_CurrentRemainingBytes = ";

constexpr const char* kShutDownText =
    "The search client was shut down before the indexer service replied";
constexpr const char* kInitAbandonedText =
    "The search client was shut down before it connected to the indexer service";
constexpr const char* kConnectionLostText = "The connection to the indexer service was lost";
constexpr const char* kStartsFailedText =
    "The indexer service ended soon after each of its last starts; requests fail until it runs";

// Sets a flag for the length of a scope, also when the scope is left by an exception.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~FlagScope() { m_Flag = false; }
    Q_DISABLE_COPY(FlagScope)

private:
    bool& m_Flag;
};

int32_t RequestIdOf(const ClientMessage& message) {
    return static_cast<int32_t>(message.future->GetRequestId());
}

// The initialisation future's completor: a failed lookup is a programming error and throws its
// code; no future, or a lookup that succeeds without a pointer, gives none.
QelRef<Trel::ISearchFutureCompletor> InitCompletorOf(Trel::ISearchFuture* initFuture) {
    QelRef<Trel::ISearchFutureCompletor> completor;
    if (!initFuture) {
        return completor;
    }
    const QelResult lookup =
        initFuture->QueryInterface(Trel::IID_ISearchFutureCompletor, completor.putVoid());
    if (QelFailed(lookup)) {
        throw lookup;
    }
    return completor;
}

} // namespace

SearchClientWorker::SearchClientWorker(std::shared_ptr<SearchClientLink> link,
                                       Trel::ISearchFuture* initFuture, QObject* parent)
    : QObject(parent), m_Link(std::move(link)),
      m_Requests(initFuture, GetSearchClientTimings().maxWaitingBytes),
      m_Supervisor({[this] { slotConnectToServer(); }, [this] { RelaunchNow(); },
                    [this] { slotCheckSocket(); }, [this] { GiveUpWaitingForStarts(); }}),
      m_Dispatcher(m_Requests, [this](ClientMessage& message) { return ProcessMessage(message); }) {
}

SearchClientWorker::~SearchClientWorker() {
    delete m_Socket;
    // Completed last, from here: once the stop completes the host may tear down its
    // application object, after which Qt delivers no more events, this deletion included.
    CompleteStopFuture();
}

// --- settings (host thread, before the worker's thread starts) --------------------------------

void SearchClientWorker::SetLogDirectory(const QString& directory) {
    m_Supervisor.SetLogDirectory(directory);
}

void SearchClientWorker::SetLanguages(const QString& languages) {
    m_Supervisor.SetLanguages(languages);
}

void SearchClientWorker::SetExtraArguments(const QStringList& arguments) {
    m_Supervisor.SetExtraArguments(arguments);
}

void SearchClientWorker::SetCredentials(const QString& user, const QString& password,
                                        const QString& key) {
    m_Supervisor.SetCredentials(user, password, key);
}

// --- thread start and end ---------------------------------------------------------------------

void SearchClientWorker::threadStarted() {
    // Read once, here rather than in the constructor: the client makes the worker while it holds
    // its settings lock, which the link's client end must never wait for.
    m_IndexerKind = m_Link->GetIndexerKind();
    m_Dispatcher.SetIndexerKind(m_IndexerKind);
    m_Socket = new QLocalSocket();
    m_Supervisor.Start(this);
    MakeConnections();
    // Keeps the bound on waiting requests current as the service takes what was written; the
    // socket goes with the worker, and this connection with it.
    connect(m_Socket, &QLocalSocket::bytesWritten, this, &SearchClientWorker::NoteUnwrittenBytes);
    QTimer::singleShot(0, this, &SearchClientWorker::DoWork);
}

void SearchClientWorker::MakeConnections() {
    TrelAppLauncher* launcher = m_Supervisor.Launcher();
    Connections& c = m_Connections;
    c.readyRead = connect(m_Socket, &QLocalSocket::readyRead, this, &SearchClientWorker::readData);
    c.workToDo = connect(this, &SearchClientWorker::WorkToDo, this, &SearchClientWorker::DoWork);
    c.connectToServer = connect(this, &SearchClientWorker::signalConnectToServer, this,
                                &SearchClientWorker::slotConnectToServer);
    c.connected =
        connect(m_Socket, &QLocalSocket::connected, this, &SearchClientWorker::slotConnect);
    c.disconnected =
        connect(m_Socket, &QLocalSocket::disconnected, this, &SearchClientWorker::slotDisconnect);
    c.socketError =
        connect(m_Socket, &QLocalSocket::errorOccurred, this, &SearchClientWorker::slotSocketError);
    c.processReply = connect(this, &SearchClientWorker::signalProcessReply, this,
                             &SearchClientWorker::slotProcessReply);
    c.appRelaunch = connect(launcher, &TrelAppLauncher::signalAppRelaunch, this,
                            &SearchClientWorker::slotAppRelaunch);
    c.appLaunched = connect(launcher, &TrelAppLauncher::signalAppLaunched, this,
                            &SearchClientWorker::slotAppLaunched);
    c.checkSocket = connect(this, &SearchClientWorker::signalCheckSocket, this,
                            &SearchClientWorker::slotCheckSocket);
    for (const QMetaObject::Connection* connection :
         {&c.readyRead, &c.workToDo, &c.connectToServer, &c.connected, &c.disconnected,
          &c.socketError, &c.processReply, &c.appRelaunch, &c.appLaunched, &c.checkSocket}) {
        if (!*connection) {
            qFatal("connected");
        }
    }
}

void SearchClientWorker::threadFinished() {
    // No host thread reaches this worker from here on, so the rest runs undisturbed and what
    // is left can be settled for good.
    m_Link->CutWorker();
    UndoConnections();
    EndSupervision();
    m_Requests.FailEverything(kShutDownText);
    FailUnsettledInit();
    // The stop future completes in the destructor, which this deferred delete runs as the
    // thread ends.
    deleteLater();
}

void SearchClientWorker::UndoConnections() {
    // Supervision first (checks, launcher, connecting), then reply dispatch and the socket's
    // signals, the wake-up and reading last, so nothing new is started while the rest goes.
    Connections& c = m_Connections;
    for (const QMetaObject::Connection* connection :
         {&c.checkSocket, &c.appRelaunch, &c.appLaunched, &c.connectToServer, &c.processReply,
          &c.connected, &c.disconnected, &c.socketError, &c.workToDo, &c.readyRead}) {
        disconnect(*connection);
    }
}

void SearchClientWorker::EndSupervision() {
    if (m_Socket) {
        m_Socket->abort();
    }
    m_Supervisor.Stop();
}

// --- the queue --------------------------------------------------------------------------------

void SearchClientWorker::EnqueueMessage(const ClientMessage& message) {
    // The settings the worker re-sends after a connection (two requests at most) always go:
    // refusing them would leave the service without the project's settings.
    m_Requests.Enqueue(message, QThread::currentThread() == thread());
}

void SearchClientWorker::NoteUnwrittenBytes() {
    m_Requests.NoteUnwrittenBytes(m_Socket ? m_Socket->bytesToWrite() : 0);
}

void SearchClientWorker::WakeThread() {
    // A burst of requests from host threads costs one cross-thread wake-up per batch.
    if (!m_WakePending.exchange(true)) {
        Q_EMIT WorkToDo();
    }
}

void SearchClientWorker::DoWork() {
    m_WakePending.store(false);
    // resendProps holds the link's client end; the requests it makes are sent once it returns.
    if (m_Resending) {
        return;
    }
    // The initialisation future stays in place after a failed launch, whose state (Launching)
    // keeps this from launching again.
    if (const QelRef<Trel::ISearchFuture> initFuture = m_Requests.InitFuture()) {
        if (m_Link->GetState() < Launching) {
            LaunchServer(initFuture.get());
        }
    }
    FailQueuedWhileStartsFail();
    SendQueued();
    if (IsStopRequested()) {
        QThread::currentThread()->quit();
    }
}

bool SearchClientWorker::CanWrite() const {
    return m_Connected && m_Socket && m_Socket->state() == QLocalSocket::ConnectedState;
}

void SearchClientWorker::SendQueued() {
    NoteUnwrittenBytes();
    // One lock for all that is queued, not one per request: host threads queue meanwhile. The
    // client's state is read once per batch; a stop that comes in the middle of one is seen by
    // the pending requests' own flag.
    std::deque<ClientMessage> batch;
    while (CanWrite() && m_Link->GetState() == Connected && m_Requests.TakeQueued(batch)) {
        if (!SendBatch(batch)) {
            return;
        }
    }
}

bool SearchClientWorker::SendBatch(std::deque<ClientMessage>& batch) {
    while (!batch.empty()) {
        if (!CanWrite() || m_Requests.StopRequested()) {
            m_Requests.ReturnUnsent(batch);
            return false;
        }
        ClientMessage message = std::move(batch.front());
        batch.pop_front();
        if (message.future->IsCancelRequested()) {
            m_Requests.CompleteCancelledBeforeSend(message);
        } else {
            m_Requests.Sent(message, ProcessMessage(message));
        }
    }
    return true;
}

bool SearchClientWorker::ProcessMessage(ClientMessage& message) {
    if (!CanWrite()) {
        qCWarning(lcTrelConnection, "Message not written: no connection to the indexer service");
        return false;
    }
    ProtocolTrace::Sent(RequestIdOf(message), message.data, m_Supervisor.Secrets());
    char header[kFrameHeaderSize];
    WriteFrameHeader(RequestIdOf(message), message.data.size(), header);
    const bool headerWritten = m_Socket->write(header, kFrameHeaderSize) == kFrameHeaderSize;
    const bool written = m_Socket->write(message.data) == message.data.size();
    if (!written) {
        qCWarning(lcTrelConnection, "%s", kRequiredLengthDiffers);
    }
    NoteUnwrittenBytes();
    return headerWritten && written;
}

void SearchClientWorker::RequestStop(Trel::ISearchFuture* stopFuture) {
    m_Requests.RequestStop(stopFuture);
}

bool SearchClientWorker::IsStopRequested(Trel::ISearchFuture** out) {
    return m_Requests.IsStopRequested(out);
}

void SearchClientWorker::FailUnsettledInit() {
    const QelRef<Trel::ISearchFuture> initFuture = m_Requests.TakeInitFuture();
    if (!initFuture || m_InitSettled) {
        return;
    }
    QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(initFuture.get());
    FailWith(completor.get(), kQelCancelled, kInitAbandonedText, __FILE__, __LINE__);
}

void SearchClientWorker::CompleteStopFuture() {
    // Taken out rather than copied, so the worker's reference ends with this call: a host that
    // sees the stop complete may at once ask whether the module can unload. (For the moment
    // between the signal and the release it still counts; hosts retry the question briefly.)
    const QelRef<Trel::ISearchFuture> stopFuture = m_Requests.TakeStopFuture();
    if (!stopFuture) {
        return;
    }
    // Looked up without throwing: this runs in the destructor.
    QelRef<Trel::IFutureCompletor> completor =
        stopFuture.query<Trel::IFutureCompletor>(Trel::IID_IFutureCompletor);
    if (completor) {
        // Told once this thread has returned, not while it still winds down; at once where
        // that cannot be arranged (no memory for it), as a destructor must not throw.
        try {
            SearchThreadReaper::AfterEnd(QThread::currentThread(),
                                         [completor]() { CompleteWith(completor.get(), kQelOk); });
        } catch (...) {
            CompleteWith(completor.get(), kQelOk);
        }
    }
}

// --- launch and supervision -------------------------------------------------------------------

void SearchClientWorker::LaunchServer(Trel::ISearchFuture* initFuture) {
    QelRef<Trel::ISearchFutureCompletor> completor = InitCompletorOf(initFuture);
    if (!completor) {
        return;
    }
    m_Link->SetState(Launching);
    WorkgroupFlags flags;
    m_Link->GetWorkgroupFlags(&flags.installed, &flags.client, &flags.disconnected,
                              &flags.remoteInstalled);
    const ServiceCommand command = m_Supervisor.Command(m_IndexerKind, flags);
    if (command.processName.isEmpty()) {
        FailStart(completor.get(), kRequiredProcessNameEmpty);
        return;
    }
    if (initFuture->IsCancelRequested()) {
        m_InitSettled = true;
        CompleteWith(completor.get(), kQelCancelled);
        return;
    }
    if (m_Supervisor.Launch(command)) {
        m_Link->SetState(Launched);
        return;
    }
    const ZnText message(stx_func(kRequiredFailedToStartKey));
    FailStart(completor.get(), message);
}

void SearchClientWorker::FailStart(Trel::ISearchFutureCompletor* initCompletor,
                                   const char* failure) {
    m_InitSettled = true;
    // Nothing is launched again and the state stays Launching, so no request is ever written:
    // each one made from now on fails at once with the failure that stopped the client, and
    // those that wait already fail with it before the host learns of the failure.
    m_Requests.RefuseFromNowOn(QByteArray(failure));
    FailWith(initCompletor, kQelFailed, failure, __FILE__, __LINE__);
}

void SearchClientWorker::slotAppLaunched() {
    m_Launched = true;
    Q_EMIT signalConnectToServer();
}

void SearchClientWorker::slotConnectToServer() {
    // A retry timer and a relaunch may both ask; one attempt at a time is enough.
    if (!m_Socket || m_Socket->state() != QLocalSocket::UnconnectedState) {
        return;
    }
    m_Socket->connectToServer(m_Supervisor.ServerName(), QIODevice::ReadWrite);
}

void SearchClientWorker::slotConnect() {
    if (!AcceptPeer()) {
        return;
    }
    // Marked first, so that what resendProps queues and what waited before goes out below.
    m_Connected = true;
    ResetReading();
    m_Supervisor.StartCheck();
    QelRef<Trel::ISearchFuture> initFuture = m_Requests.TakeInitFuture();
    if (initFuture) {
        m_Link->SetState(Connected);
    }
    if (m_Supervisor.EndFailedStarts()) {
        // The initialisation was failed, so no connection sets the state any more but this one.
        m_Link->SetState(Connected);
    }
    ResendPropsThenSend();
    // Completed only now, so a host woken by it finds the re-sent settings ahead of whatever
    // it sends next.
    CompleteInitAtConnection(initFuture.get());
}

bool SearchClientWorker::AcceptPeer() {
    // In a socket folder or pipe namespace shared with other users, whoever listens on the name
    // first gets the connection; it must not see the project root or a query, nor answer one.
    const PeerIdentity peer = PeerIdentityOf(m_Socket->socketDescriptor());
    if (peer.sameUser) {
        m_RefusedPeer.clear();
        return true;
    }
    if (peer.user != m_RefusedPeer) {
        m_RefusedPeer = peer.user;
        qCWarning(lcTrelConnection).noquote().nospace()
            << "Refusing the indexer service's local server " << m_Supervisor.ServerName()
            << ": it is run by " << QString::fromStdString(peer.user) << ", not by this user";
    }
    m_Socket->abort();
    if (m_Launched) {
        m_Supervisor.StartConnectRetry();
    }
    return false;
}

void SearchClientWorker::CompleteInitAtConnection(Trel::ISearchFuture* initFuture) {
    QelRef<Trel::ISearchFutureCompletor> completor = InitCompletorOf(initFuture);
    if (!completor) {
        return;
    }
    if (initFuture->IsCancelRequested()) {
        qCDebug(lcTrelConnection, "%s", kRequiredConnectingButCanceled);
    }
    CompleteWith(completor.get(), kQelOk);
}

void SearchClientWorker::ResendPropsThenSend() {
    {
        FlagScope resending(m_Resending);
        m_Link->ResendProps();
    }
    DoWork();
}

void SearchClientWorker::slotSocketError(QLocalSocket::LocalSocketError socketError) {
    if (!m_Launched) {
        qCWarning(lcTrelConnection, "%s", kRequiredNotActiveSocketError);
        return;
    }
    // A refused connection is a server that is not accepting yet (a stale socket file from a
    // service that died is answered this way until the new one listens).
    if (socketError == QLocalSocket::ServerNotFoundError ||
        socketError == QLocalSocket::ConnectionRefusedError) {
        m_Supervisor.StartConnectRetry();
    }
}

void SearchClientWorker::slotCheckSocket() {
    if (!m_Socket->isValid()) {
        slotDisconnect();
        return;
    }
    m_Supervisor.StartCheck();
}

void SearchClientWorker::slotDisconnect() {
    if (!m_Connected) {
        return;
    }
    DropConnection();
}

void SearchClientWorker::DropConnection() {
    m_Connected = false;
    m_Launched = false;
    m_Supervisor.StopCheck();
    ResetReading();
    // The socket may not have noticed yet (a broken stream, the service's end reported first);
    // its own disconnected signal then finds m_Connected already cleared.
    if (m_Socket->state() != QLocalSocket::UnconnectedState) {
        m_Socket->abort();
    }
    // A reply comes back on the connection its request went out on; a new one brings none.
    NoteUnwrittenBytes();
    m_Requests.FailInFlight(kConnectionLostText);
    m_Supervisor.ScheduleRelaunch();
}

void SearchClientWorker::slotAppRelaunch() {
    // Our own process has ended. A connection that is still up may lead to another client's
    // service, which serves the name while ours stands by; it is kept, as the socket notices
    // by itself the end of whatever service it leads to.
    m_Supervisor.NoteProcessEnd(m_Connected);
    if (m_Connected && m_Socket->state() != QLocalSocket::ConnectedState) {
        DropConnection();
        return;
    }
    m_Supervisor.ScheduleRelaunch();
}

void SearchClientWorker::GiveUpWaitingForStarts() {
    const QelRef<Trel::ISearchFuture> initFuture = m_Requests.TakeInitFuture();
    if (initFuture) {
        m_InitSettled = true;
        QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(initFuture.get());
        FailWith(completor.get(), kQelFailed, kStartsFailedText, __FILE__, __LINE__);
    }
    m_Requests.FailEverything(kStartsFailedText);
}

void SearchClientWorker::FailQueuedWhileStartsFail() {
    // Nothing is written while no connection is up, so nothing in flight is failed here.
    if (m_Supervisor.StartsExhausted() && !m_Connected) {
        m_Requests.FailEverything(kStartsFailedText);
    }
}

void SearchClientWorker::RelaunchNow() {
    m_Supervisor.RelaunchStarted();
    if (m_Connected && m_Supervisor.Launcher()) {
        // Connected meanwhile (to the service that serves the name): only our own process is
        // started again, to stand by; its announcement finds the socket connected.
        m_Supervisor.StartProcessAgain(m_Connected);
        return;
    }
    m_Connected = false;
    m_Launched = false;
    if (!m_Supervisor.Launcher()) {
        return;
    }
    // Only the connection went: the running service is connected to again, as Launch would
    // leave a running process alone and report nothing.
    if (m_Supervisor.IsAppRunning()) {
        m_Launched = true;
        Q_EMIT signalConnectToServer();
        return;
    }
    m_Supervisor.StartProcessAgain(m_Connected);
}

// --- reply intake -----------------------------------------------------------------------------

void SearchClientWorker::readData() {
    if (m_Reading) {
        return;
    }
    FlagScope reading(m_Reading);
    // Only what has arrived is read; the next readyRead continues a frame, so the worker never
    // waits here and requests can be written meanwhile.
    for (;;) {
        if (!m_Framer.HasHeader() && !StartFrame()) {
            break;
        }
        ContinueFrame();
        if (!m_Framer.HasFrame()) {
            break;
        }
        // Taken out of the framer first: the slot runs synchronously, and may drop the
        // connection (which resets the framer) before it returns.
        const ReplyFramer::Frame frame = m_Framer.TakeFrame();
        ProtocolTrace::Received(frame.id, frame.document, m_Supervisor.Secrets());
        Q_EMIT signalProcessReply(static_cast<uint>(frame.id), frame.document);
    }
    WatchForStall();
}

bool SearchClientWorker::StartFrame() {
    if (!m_Connected || m_Socket->bytesAvailable() < kFrameHeaderSize) {
        return false;
    }
    char header[kFrameHeaderSize];
    m_Socket->read(header, kFrameHeaderSize);
    m_Framer.Feed(header, kFrameHeaderSize);
    if (m_Framer.IsBroken()) {
        qCWarning(lcTrelReply).nospace() << "Broken reply stream (frame length "
                                         << m_Framer.BrokenLength() << "): dropping the connection";
        DropConnection();
        return false;
    }
    return true;
}

void SearchClientWorker::ContinueFrame() {
    const int32_t remaining = m_Framer.CurrentRemainingBytes();
    if (remaining == 0) {
        if (m_Socket->bytesAvailable() > 0) {
            qCWarning(lcTrelReply).nospace() << kRequiredRemainingBytes << remaining;
        }
        return;
    }
    m_Framer.FeedFrom(*m_Socket);
}

void SearchClientWorker::ResetReading() {
    m_Framer.Reset();
    if (m_FrameStallTimer) {
        m_FrameStallTimer->stop();
    }
}

// A frame that has begun (its header, or part of it, is in) must go on arriving: a service that
// stops in the middle of one leaves the stream where no later reply can be read.
void SearchClientWorker::WatchForStall() {
    const bool started = m_Connected && (m_Framer.InFrame() || m_Socket->bytesAvailable() > 0);
    if (!started) {
        if (m_FrameStallTimer) {
            m_FrameStallTimer->stop();
        }
        return;
    }
    if (!m_FrameStallTimer) {
        m_FrameStallTimer = new QTimer(this);
        m_FrameStallTimer->setSingleShot(true);
        connect(m_FrameStallTimer, &QTimer::timeout, this, &SearchClientWorker::FrameStalled);
    }
    m_FrameStallTimer->start(GetSearchClientTimings().frameStallMs);
}

void SearchClientWorker::FrameStalled() {
    if (!m_Connected || !(m_Framer.InFrame() || m_Socket->bytesAvailable() > 0)) {
        return;
    }
    // Nobody waits for the rest yet; a request sent later would, so the watch goes on.
    if (!m_Requests.HasPending()) {
        m_FrameStallTimer->start(GetSearchClientTimings().frameStallMs);
        return;
    }
    qCWarning(lcTrelReply).nospace()
        << "A reply frame stopped arriving (no byte for " << GetSearchClientTimings().frameStallMs
        << " ms): dropping the connection";
    DropConnection();
}

void SearchClientWorker::slotProcessReply(uint requestId, QByteArray replyContent) {
    m_Dispatcher.Dispatch(static_cast<int32_t>(requestId), replyContent);
}

} // namespace TrelImpl
