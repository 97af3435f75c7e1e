#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"

#include "Implementation/Orm/TrelSearch/Client/PeerIdentity.h"
#include "Implementation/Orm/TrelSearch/Client/ProtocolTrace.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientLink.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Interfaces/IFutureCompletor.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Platform/Togl.h"
#include "Platform/TrelAppLauncher.h"
#include "Platform/TrelSearchSupport.h"
#include "Platform/ZnText.h"

#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtDebug>

#include <cstdint>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace TrelImpl {

namespace {

constexpr const char* kUserPlacedToggle = "/Ednor/IndexSupportsUserPlaced";
constexpr const char* kFailedToStartKey = "Failed to start server";
constexpr const char* kProcessNameEmpty = "Process name empty";
constexpr const char* kStoppedText = "The search client was shut down before the request was sent";
constexpr const char* kShutDownText =
    "The search client was shut down before the indexer service replied";
constexpr const char* kInitAbandonedText =
    "The search client was shut down before it connected to the indexer service";
constexpr const char* kConnectionLostText = "The connection to the indexer service was lost";
constexpr const char* kStartsFailedText =
    "The indexer service ended soon after each of its last starts; requests fail until it runs";
// Consecutive starts whose process ended before it was connected to and before it had run for
// the early window; then the initialisation and the waiting requests fail.
constexpr int kMaxFailedStarts = 3;
constexpr const char* kSharedIdText =
    "Sent; replies under this request id go to the earlier request that is waiting on it";
constexpr const char* kTooManyWaitingText =
    "Too many requests waiting for the indexer service; try again once it has taken them";
// What a queued request costs beyond its document: its future, queue node and pending entry.
constexpr qint64 kQueuedRequestAllowanceBytes = 512;

const QString kReplyRoot = QStringLiteral("ZentSearchReply");
const QString kResultElement = QStringLiteral("Result");
const QString kErrorDescription = QStringLiteral("ErrorDescription");
const QString kMessageIdAttribute = QStringLiteral("MessageID");
const QString kActionAttribute = QStringLiteral("Action");
const QString kActionCompleted = QStringLiteral("ActionCompleted");
const QString kActionPartial = QStringLiteral("ActionPartialResult");
const QString kMessageReceived = QStringLiteral("MessageReceived");
const QString kActionError = QStringLiteral("Error");

// Sets a flag for the length of a scope, also when the scope is left by an exception.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~FlagScope() { m_Flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_Flag;
};

QelRef<Trel::ISearchFutureCompletor> SearchCompletorOf(Trel::ISearchFuture* future) {
    return QelQueryOrThrow<Trel::ISearchFutureCompletor>(future, Trel::IID_ISearchFutureCompletor);
}

void CompleteWith(Trel::IFutureCompletor* completor, QelResult code) {
    completor->SetResultCode(static_cast<uint32_t>(code));
    completor->SignalCompletion();
}

void FailWith(Trel::ISearchFutureCompletor* completor, QelResult code, const char* message,
              const char* file, int line) {
    completor->SetError(static_cast<uint32_t>(code), message, file, static_cast<uint32_t>(line));
    completor->SignalCompletion();
}

int32_t RequestIdOf(const ClientMessage& message) {
    return static_cast<int32_t>(message.future->GetRequestId());
}

qint64 QueuedCost(const ClientMessage& message) {
    return message.data.size() + kQueuedRequestAllowanceBytes;
}

// The reply's "MessageID" names the same 32 bits as the frame id, written signed or not.
bool SameRequestId(const QString& text, uint requestId) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok && value >= INT32_MIN && value <= UINT32_MAX &&
           static_cast<uint32_t>(value) == requestId;
}

void AppendOption(QStringList* arguments, const char* option, const QString& value) {
    if (!value.isEmpty()) {
        *arguments << QString::fromLatin1(option) << value;
    }
}

// The "Action" of a reply's "Result", or empty when the reply has no such envelope.
QString ReplyResultAction(const QByteArray& reply) {
    // Read through the reply's bytes: only the envelope at its start is decoded.
    ReplyReader replyReader(reply.constData(), static_cast<uint32_t>(reply.size()));
    QXmlStreamReader& reader = replyReader.Xml();
    if (!SkipToElement(kReplyRoot, reader) || !SkipToElement(kResultElement, reader)) {
        return QString();
    }
    return reader.attributes().value(kActionAttribute).toString();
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

SearchClientWorker::SearchClientWorker(std::shared_ptr<SearchClientLink> client,
                                       Trel::ISearchFuture* initFuture, QObject* parent)
    : QObject(parent), m_Client(std::move(client)), m_InitFuture(initFuture),
      m_MaxWaitingBytes(GetSearchClientTimings().maxWaitingBytes) {}

SearchClientWorker::~SearchClientWorker() {
    delete m_Socket;
    delete m_Launcher;
    // Completed last, from here: once the stop completes the host may tear down its
    // application object, after which Qt delivers no more events, this deletion included.
    CompleteStopFuture();
}

// --- settings (host thread, before the worker's thread starts) --------------------------------

void SearchClientWorker::SetLogDirectory(const QString& directory) {
    m_LogDirectory = directory;
}

void SearchClientWorker::SetLanguages(const QString& languages) {
    m_Languages = languages;
}

void SearchClientWorker::SetExtraArguments(const QStringList& arguments) {
    m_ExtraArguments = arguments;
}

void SearchClientWorker::SetCredentials(const QString& user, const QString& password,
                                        const QString& key) {
    if (!m_User.isEmpty()) {
        return;
    }
    m_User = user;
    m_Password = password;
    m_Key = key;
}

// --- thread start and end ---------------------------------------------------------------------

void SearchClientWorker::threadStarted() {
    m_Socket = new QLocalSocket();
    m_Launcher = TrelAppLauncher::New();
    m_ConnectRetryTimer = MakeTimer(&SearchClientWorker::slotConnectToServer);
    m_RelaunchTimer = MakeTimer(&SearchClientWorker::RelaunchNow);
    m_CheckTimer = MakeTimer(&SearchClientWorker::slotCheckSocket);

    m_Connections = {
        connect(m_Socket, &QLocalSocket::readyRead, this, &SearchClientWorker::readData),
        connect(this, &SearchClientWorker::WorkToDo, this, &SearchClientWorker::DoWork),
        connect(this, &SearchClientWorker::signalConnectToServer, this,
                &SearchClientWorker::slotConnectToServer),
        connect(m_Socket, &QLocalSocket::connected, this, &SearchClientWorker::slotConnect),
        connect(m_Socket, &QLocalSocket::disconnected, this, &SearchClientWorker::slotDisconnect),
        connect(m_Socket, &QLocalSocket::errorOccurred, this, &SearchClientWorker::slotSocketError),
        connect(this, &SearchClientWorker::signalProcessReply, this,
                &SearchClientWorker::slotProcessReply),
        connect(m_Launcher, &TrelAppLauncher::signalAppRelaunch, this,
                &SearchClientWorker::slotAppRelaunch),
        connect(m_Launcher, &TrelAppLauncher::signalAppLaunched, this,
                &SearchClientWorker::slotAppLaunched),
        connect(this, &SearchClientWorker::signalCheckSocket, this,
                &SearchClientWorker::slotCheckSocket),
    };
    for (const QMetaObject::Connection& connection : m_Connections) {
        if (!connection) {
            qFatal("connected");
        }
    }
    // Keeps the bound on waiting requests current as the service takes what was written; the
    // socket goes with the worker, and this connection with it.
    connect(m_Socket, &QLocalSocket::bytesWritten, this, &SearchClientWorker::NoteUnwrittenBytes);
    QTimer::singleShot(0, this, &SearchClientWorker::DoWork);
}

void SearchClientWorker::threadFinished() {
    // No host thread reaches this worker from here on, so the rest runs undisturbed and what
    // is left can be settled for good.
    m_Client->CutWorker();
    UndoConnections();
    EndSupervision();
    FailEverything(kShutDownText);
    FailUnsettledInit();
    // The stop future completes in the destructor, which this deferred delete runs as the
    // thread ends.
    deleteLater();
}

void SearchClientWorker::UndoConnections() {
    // Supervision first (checks, launcher, connecting), then reply dispatch and the socket's
    // signals, the wake-up and reading last, so nothing new is started while the rest goes.
    static constexpr int kUndoOrder[] = {9, 7, 8, 2, 6, 3, 4, 5, 1, 0};
    for (int index : kUndoOrder) {
        disconnect(m_Connections[index]);
    }
}

void SearchClientWorker::EndSupervision() {
    for (QTimer* timer : {m_ConnectRetryTimer, m_RelaunchTimer, m_CheckTimer}) {
        if (timer) {
            timer->stop();
        }
    }
    if (m_Socket) {
        m_Socket->abort();
    }
    if (m_Launcher) {
        m_Launcher->setStop();
        // The service is ended before the stop completes, so a host that waited for the stop
        // leaves no service process behind.
        delete m_Launcher;
        m_Launcher = nullptr;
    }
}

QTimer* SearchClientWorker::MakeTimer(void (SearchClientWorker::*handler)()) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, handler);
    return timer;
}

// --- the queue --------------------------------------------------------------------------------

void SearchClientWorker::EnqueueMessage(const ClientMessage& message) {
    if (!message.future) {
        return;
    }
    QelRef<Trel::ISearchFutureCompletor> completor =
        message.future.query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor);
    const int32_t id = RequestIdOf(message);
    const qint64 cost = QueuedCost(message);
    // The settings the worker re-sends after a connection (two requests at most) always go:
    // refusing them would leave the service without the project's settings.
    const bool ownRequest = QThread::currentThread() == thread();
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (ownRequest || HasRoomFor(cost)) {
            m_Queue.push_back(message);
            m_QueuedBytes += cost;
            // Replies find requests by id alone: under an id that is already waited on, the
            // earlier request keeps the entry and its replies, and this one is written all the
            // same (a host's own "Cancel" for that id, say) and done once it is.
            if (m_Pending.count(id) != 0) {
                m_Queue.back().sharesPendingId = true;
            } else {
                m_Pending.emplace(id, std::move(completor));
            }
            return;
        }
    }
    // Refused before it took anything: a stalled service must not grow the host without bound,
    // and the host thread must not wait for it either.
    if (completor) {
        FailWith(completor.get(), kQelFailed, kTooManyWaitingText, __FILE__, __LINE__);
    }
}

bool SearchClientWorker::HasRoomFor(qint64 cost) const {
    // A client that holds nothing takes any one request, however large, so that no document
    // is refused for its size alone.
    const qint64 held = m_QueuedBytes.load() + m_UnwrittenBytes.load();
    return held == 0 || held + cost <= m_MaxWaitingBytes;
}

std::deque<ClientMessage> SearchClientWorker::TakeWholeQueue() {
    std::deque<ClientMessage> queued;
    queued.swap(m_Queue);
    qint64 bytes = 0;
    for (const ClientMessage& message : queued) {
        bytes += QueuedCost(message);
    }
    m_QueuedBytes -= bytes;
    return queued;
}

void SearchClientWorker::NoteUnwrittenBytes() {
    m_UnwrittenBytes.store(m_Socket ? m_Socket->bytesToWrite() : 0);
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
    if (m_InitFuture && m_Client->GetState() < Launching) {
        LaunchServer(m_InitFuture.get());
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

bool SearchClientWorker::TakeQueued(std::deque<ClientMessage>& batch) {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    batch.swap(m_Queue);
    return !batch.empty();
}

void SearchClientWorker::SendQueued() {
    NoteUnwrittenBytes();
    // One lock for all that is queued, not one per request: host threads queue meanwhile.
    std::deque<ClientMessage> batch;
    while (CanWrite() && m_Client->GetState() == Connected && TakeQueued(batch)) {
        while (!batch.empty()) {
            if (!CanWrite() || m_Client->GetState() != Connected) {
                ReturnUnsent(batch);
                return;
            }
            ClientMessage message = std::move(batch.front());
            batch.pop_front();
            if (message.future->IsCancelRequested()) {
                CompleteCancelledBeforeSend(message);
            } else {
                const bool written = ProcessMessage(message);
                if (message.sharesPendingId) {
                    SettleSharedId(message, written);
                }
            }
            // Given back only now, after the write has counted it in the socket's bytes, so the
            // bound is never undercounted in between.
            m_QueuedBytes -= QueuedCost(message);
        }
    }
}

void SearchClientWorker::ReturnUnsent(std::deque<ClientMessage>& unsent) {
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // RequestStop empties the queue in the same lock that sets the stop future; these were
        // not in it then.
        if (!m_StopFuture) {
            m_Queue.insert(m_Queue.begin(), std::make_move_iterator(unsent.begin()),
                           std::make_move_iterator(unsent.end()));
            unsent.clear();
        }
    }
    for (const ClientMessage& message : unsent) {
        m_QueuedBytes -= QueuedCost(message);
        FailStopped(message);
    }
}

void SearchClientWorker::FailStopped(const ClientMessage& message) {
    message.future->Cancel();
    QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
    ForgetPending(RequestIdOf(message), completor.get());
    FailWith(completor.get(), kQelFailed, kStoppedText, __FILE__, __LINE__);
}

void SearchClientWorker::CompleteCancelledBeforeSend(const ClientMessage& message) {
    QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
    ForgetPending(RequestIdOf(message), completor.get());
    CompleteWith(completor.get(), kQelCancelled);
}

void SearchClientWorker::SettleSharedId(const ClientMessage& message, bool written) {
    QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
    if (!written) {
        // What any request written on a broken connection gets when the drop is noticed.
        FailWith(completor.get(), kQelFailed, kConnectionLostText, __FILE__, __LINE__);
        return;
    }
    // Succeeded, with a word on where its replies go.
    completor->SetError(static_cast<uint32_t>(kQelOk), kSharedIdText, __FILE__, __LINE__);
    completor->SignalCompletion();
}

bool SearchClientWorker::ProcessMessage(ClientMessage& message) {
    if (!CanWrite()) {
        qWarning("Message not written: no connection to the indexer service");
        return false;
    }
    ProtocolTrace::Sent(RequestIdOf(message), message.data);
    const bool headerWritten =
        m_Socket->write(FrameHeader(RequestIdOf(message), message.data.size())) == kFrameHeaderSize;
    const bool written = m_Socket->write(message.data) == message.data.size();
    if (!written) {
        qWarning("Message length differs");
    }
    NoteUnwrittenBytes();
    return headerWritten && written;
}

void SearchClientWorker::ForgetPending(int32_t id, Trel::ISearchFutureCompletor* completor) {
    QelRef<Trel::ISearchFutureCompletor> dropped;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        const auto entry = m_Pending.find(id);
        if (entry != m_Pending.end() && entry->second.get() == completor) {
            dropped = std::move(entry->second);
            m_Pending.erase(entry);
        }
    }
    // `dropped` lets go of its reference here, outside the lock.
}

void SearchClientWorker::RequestStop(Trel::ISearchFuture* stopFuture) {
    if (!stopFuture) {
        return;
    }
    QelRef<Trel::ISearchFuture> initFuture;
    std::deque<ClientMessage> queued;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        initFuture = m_InitFuture;
        queued = TakeWholeQueue();
        if (m_StopFuture.get() != stopFuture) {
            m_StopFuture = QelRef<Trel::ISearchFuture>(stopFuture);
        }
    }
    if (initFuture) {
        initFuture->Cancel();
    }
    for (const ClientMessage& message : queued) {
        FailStopped(message);
    }
}

bool SearchClientWorker::IsStopRequested(Trel::ISearchFuture** out) {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (!m_StopFuture) {
        return false;
    }
    if (out) {
        *out = QelRef<Trel::ISearchFuture>(m_StopFuture).detach();
    }
    return true;
}

void SearchClientWorker::FailInFlight(const char* reason) {
    // What was written on the lost connection went with it.
    NoteUnwrittenBytes();
    std::vector<QelRef<Trel::ISearchFutureCompletor>> inFlight;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // An entry still waits to be written only if its own request is queued; a queued
        // request that shares an earlier one's id leaves that one in flight.
        std::set<int32_t> queuedIds;
        for (const ClientMessage& message : m_Queue) {
            if (!message.sharesPendingId) {
                queuedIds.insert(RequestIdOf(message));
            }
        }
        for (auto entry = m_Pending.begin(); entry != m_Pending.end();) {
            if (queuedIds.count(entry->first) != 0) {
                ++entry;
                continue;
            }
            inFlight.push_back(std::move(entry->second));
            entry = m_Pending.erase(entry);
        }
    }
    for (const QelRef<Trel::ISearchFutureCompletor>& completor : inFlight) {
        if (completor) {
            FailWith(completor.get(), kQelFailed, reason, __FILE__, __LINE__);
        }
    }
}

void SearchClientWorker::FailEverything(const char* reason) {
    std::deque<ClientMessage> queued;
    std::map<int32_t, QelRef<Trel::ISearchFutureCompletor>> pending;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        queued = TakeWholeQueue();
        pending.swap(m_Pending);
    }
    std::set<Trel::ISearchFutureCompletor*> failed;
    for (const auto& entry : pending) {
        if (entry.second && failed.insert(entry.second.get()).second) {
            FailWith(entry.second.get(), kQelFailed, reason, __FILE__, __LINE__);
        }
    }
    // Requests queued under an id that was already taken have no entry of their own.
    for (const ClientMessage& message : queued) {
        QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
        if (failed.insert(completor.get()).second) {
            FailWith(completor.get(), kQelFailed, reason, __FILE__, __LINE__);
        }
    }
}

void SearchClientWorker::FailUnsettledInit() {
    const QelRef<Trel::ISearchFuture> initFuture = TakeInitFuture();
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
    QelRef<Trel::ISearchFuture> stopFuture;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        stopFuture = std::move(m_StopFuture);
    }
    if (!stopFuture) {
        return;
    }
    // Looked up without throwing: this runs in the destructor.
    QelRef<Trel::IFutureCompletor> completor =
        stopFuture.query<Trel::IFutureCompletor>(Trel::IID_IFutureCompletor);
    if (completor) {
        CompleteWith(completor.get(), kQelOk);
    }
}

// --- launch and supervision -------------------------------------------------------------------

void SearchClientWorker::LaunchServer(Trel::ISearchFuture* initFuture) {
    QelRef<Trel::ISearchFutureCompletor> completor = InitCompletorOf(initFuture);
    if (!completor) {
        return;
    }
    m_Client->SetState(Launching);
    const int32_t kind = m_Client->GetIndexerKind();
    const QString processName = IndexerProcessName(kind);
    if (!processName.isEmpty()) {
        m_ServerName = IndexerServerName(kind);
    }
    const QStringList arguments = ServiceArguments(kind);
    ProtocolTrace::CommandLine(processName, arguments);
    if (processName.isEmpty()) {
        m_InitSettled = true;
        FailWith(completor.get(), kQelFailed, kProcessNameEmpty, __FILE__, __LINE__);
        return;
    }
    if (initFuture->IsCancelRequested()) {
        m_InitSettled = true;
        CompleteWith(completor.get(), kQelCancelled);
        return;
    }
    const bool initialized = m_Launcher->Init(processName, arguments);
    m_Launcher->Launch();
    if (initialized && m_Launcher->isAppRunning()) {
        m_LaunchTimer.start();
        m_ProcessTimer.start();
        m_Client->SetState(Launched);
        return;
    }
    m_InitSettled = true;
    const ZnText message(stx_func(kFailedToStartKey));
    FailWith(completor.get(), kQelFailed, message, __FILE__, __LINE__);
}

QStringList SearchClientWorker::ServiceArguments(int32_t kind) const {
    QStringList arguments;
    if (kind == kIndexerSearch) {
        arguments << QStringLiteral("-timeout") << QStringLiteral("-1")
                  << QStringLiteral("-database")
                  << QStringLiteral("SearchData\\") + GetIndexerDatabaseName();
    }
    AppendOption(&arguments, "-logdir", m_LogDirectory);
    AppendOption(&arguments, "-languages", m_Languages);
    AppendOption(&arguments, "-user", m_User);
    AppendOption(&arguments, "-pass", m_Password);
    AppendOption(&arguments, "-key", m_Key);
    bool installed = false, client = false, disconnected = false, remoteInstalled = false;
    m_Client->GetWorkgroupFlags(&installed, &client, &disconnected, &remoteInstalled);
    const std::pair<bool, const char*> flags[] = {{installed, "-wginstalled"},
                                                  {client, "-wgclient"},
                                                  {disconnected, "-wgdisconnected"},
                                                  {remoteInstalled, "-wgremoteinstalled"}};
    for (const auto& flag : flags) {
        if (flag.first) {
            arguments << QString::fromLatin1(flag.second);
        }
    }
    if (Togl_IsInitialized() && !Togl_GetToggle(kUserPlacedToggle)) {
        arguments << QStringLiteral("-nouserplaced");
    }
    arguments << m_ExtraArguments;
    return arguments;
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
    m_Socket->connectToServer(m_ServerName, QIODevice::ReadWrite);
}

void SearchClientWorker::slotConnect() {
    if (!AcceptPeer()) {
        return;
    }
    // Marked first, so that what resendProps queues and what waited before goes out below.
    m_Connected = true;
    ResetReading();
    m_CheckTimer->start(GetSearchClientTimings().checkSocketMs);
    QelRef<Trel::ISearchFuture> initFuture = TakeInitFuture();
    if (initFuture) {
        m_Client->SetState(Connected);
    }
    EndFailedStarts();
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
        qWarning().noquote().nospace()
            << "Refusing the indexer service's local server " << m_ServerName << ": it is run by "
            << QString::fromStdString(peer.user) << ", not by this user";
    }
    m_Socket->abort();
    if (m_Launched) {
        m_ConnectRetryTimer->start(GetSearchClientTimings().connectRetryMs);
    }
    return false;
}

QelRef<Trel::ISearchFuture> SearchClientWorker::TakeInitFuture() {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return std::move(m_InitFuture);
}

void SearchClientWorker::CompleteInitAtConnection(Trel::ISearchFuture* initFuture) {
    QelRef<Trel::ISearchFutureCompletor> completor = InitCompletorOf(initFuture);
    if (!completor) {
        return;
    }
    if (initFuture->IsCancelRequested()) {
        qDebug("Connecting but Canceled!!!!!");
    }
    CompleteWith(completor.get(), kQelOk);
}

void SearchClientWorker::ResendPropsThenSend() {
    {
        FlagScope resending(m_Resending);
        m_Client->ResendProps();
    }
    DoWork();
}

void SearchClientWorker::slotSocketError(QLocalSocket::LocalSocketError socketError) {
    if (!m_Launched) {
        qWarning("App was not active and socket error");
        return;
    }
    // A refused connection is a server that is not accepting yet (a stale socket file from a
    // service that died is answered this way until the new one listens).
    if (socketError == QLocalSocket::ServerNotFoundError ||
        socketError == QLocalSocket::ConnectionRefusedError) {
        m_ConnectRetryTimer->start(GetSearchClientTimings().connectRetryMs);
    }
}

void SearchClientWorker::slotCheckSocket() {
    if (!m_Socket->isValid()) {
        slotDisconnect();
        return;
    }
    m_CheckTimer->start(GetSearchClientTimings().checkSocketMs);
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
    m_CheckTimer->stop();
    ResetReading();
    // The socket may not have noticed yet (a broken stream, the service's end reported first);
    // its own disconnected signal then finds m_Connected already cleared.
    if (m_Socket->state() != QLocalSocket::UnconnectedState) {
        m_Socket->abort();
    }
    // A reply comes back on the connection its request went out on; a new one brings none.
    FailInFlight(kConnectionLostText);
    ScheduleRelaunch();
}

void SearchClientWorker::ScheduleRelaunch() {
    // A service that ended after a long run is started again at once. Otherwise (it ended soon
    // after its start, or only the connection went) the delay grows with how soon after the
    // first launch it happened, so a service that keeps failing is not restarted in a tight loop.
    const SearchClientTimings timings = GetSearchClientTimings();
    int delay = 0;
    if (!m_RelaunchAtOnce) {
        const bool early =
            !m_LaunchTimer.isValid() || m_LaunchTimer.elapsed() < timings.earlyDropWindowMs;
        delay = early ? timings.relaunchAfterEarlyDropMs : timings.relaunchAfterLateDropMs;
    }
    // The process's end and the socket's drop both ask, in either order; the sooner one holds.
    if (m_RelaunchTimer->isActive() && m_RelaunchTimer->remainingTime() <= delay) {
        return;
    }
    m_RelaunchTimer->start(delay);
}

void SearchClientWorker::slotAppRelaunch() {
    // Our own process has ended. A connection that is still up may lead to another client's
    // service, which serves the name while ours stands by; it is kept, as the socket notices
    // by itself the end of whatever service it leads to.
    NoteProcessEnd();
    if (m_Connected && m_Socket->state() != QLocalSocket::ConnectedState) {
        DropConnection();
        return;
    }
    ScheduleRelaunch();
}

void SearchClientWorker::NoteProcessEnd() {
    const SearchClientTimings timings = GetSearchClientTimings();
    const bool ranLong =
        m_ProcessTimer.isValid() && m_ProcessTimer.elapsed() >= timings.earlyDropWindowMs;
    m_ProcessTimer.invalidate();
    m_RelaunchAtOnce = ranLong;
    if (ranLong) {
        m_FailedStarts = 0;
        return;
    }
    CountFailedStart();
}

void SearchClientWorker::CountFailedStart() {
    ++m_FailedStarts;
    qWarning("The indexer service ended or did not start (%d in a row)", m_FailedStarts);
    // While connected (to a service that serves the name for another client) requests flow.
    if (m_FailedStarts >= kMaxFailedStarts && !m_Connected && !m_StartsExhausted) {
        GiveUpWaitingForStarts();
    }
}

void SearchClientWorker::GiveUpWaitingForStarts() {
    m_StartsExhausted = true;
    const QelRef<Trel::ISearchFuture> initFuture = TakeInitFuture();
    if (initFuture) {
        m_InitSettled = true;
        QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(initFuture.get());
        FailWith(completor.get(), kQelFailed, kStartsFailedText, __FILE__, __LINE__);
    }
    FailEverything(kStartsFailedText);
}

void SearchClientWorker::FailQueuedWhileStartsFail() {
    // Nothing is written while no connection is up, so nothing in flight is failed here.
    if (m_StartsExhausted && !m_Connected) {
        FailEverything(kStartsFailedText);
    }
}

void SearchClientWorker::EndFailedStarts() {
    m_FailedStarts = 0;
    if (m_StartsExhausted) {
        // The initialisation was failed, so no connection sets the state any more but this one.
        m_StartsExhausted = false;
        m_Client->SetState(Connected);
    }
}

void SearchClientWorker::RelaunchNow() {
    m_RelaunchAtOnce = false;
    if (m_Connected && m_Launcher) {
        // Connected meanwhile (to the service that serves the name): only our own process is
        // started again, to stand by; its announcement finds the socket connected.
        StartProcessAgain();
        return;
    }
    m_Connected = false;
    m_Launched = false;
    if (!m_Launcher) {
        return;
    }
    // Only the connection went: the running service is connected to again, as Launch would
    // leave a running process alone and report nothing.
    if (m_Launcher->isAppRunning()) {
        m_Launched = true;
        Q_EMIT signalConnectToServer();
        return;
    }
    StartProcessAgain();
}

void SearchClientWorker::StartProcessAgain() {
    if (m_Launcher->isAppRunning()) {
        return;
    }
    m_Launcher->Launch();
    if (m_Launcher->isAppRunning()) {
        m_ProcessTimer.start();
        return;
    }
    CountFailedStart();
    ScheduleRelaunch();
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
        ProtocolTrace::Received(frame.id, frame.document);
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
        qWarning().nospace() << "Broken reply stream (frame length " << m_Framer.BrokenLength()
                             << "): dropping the connection";
        DropConnection();
        return false;
    }
    return true;
}

void SearchClientWorker::ContinueFrame() {
    const int32_t remaining = m_Framer.CurrentRemainingBytes();
    if (remaining == 0) {
        if (m_Socket->bytesAvailable() > 0) {
            qWarning().nospace() << "m_CurrentRemainingBytes = " << remaining;
        }
        return;
    }
    // Bounded by what has arrived: read(n) would allocate n bytes before reading.
    m_Framer.Feed(m_Socket->read(qMin<qint64>(remaining, m_Socket->bytesAvailable())));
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
        m_FrameStallTimer = MakeTimer(&SearchClientWorker::FrameStalled);
    }
    m_FrameStallTimer->start(GetSearchClientTimings().frameStallMs);
}

void SearchClientWorker::FrameStalled() {
    if (!m_Connected || !(m_Framer.InFrame() || m_Socket->bytesAvailable() > 0)) {
        return;
    }
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        waiting = !m_Pending.empty();
    }
    // Nobody waits for the rest yet; a request sent later would, so the watch goes on.
    if (!waiting) {
        m_FrameStallTimer->start(GetSearchClientTimings().frameStallMs);
        return;
    }
    qWarning().nospace() << "A reply frame stopped arriving (no byte for "
                         << GetSearchClientTimings().frameStallMs
                         << " ms): dropping the connection";
    DropConnection();
}

void SearchClientWorker::slotProcessReply(uint requestId, QByteArray replyContent) {
    const int32_t id = static_cast<int32_t>(requestId);
    QelRef<Trel::ISearchFutureCompletor> completor;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        const auto entry = m_Pending.find(id);
        if (entry != m_Pending.end()) {
            completor = entry->second;
        }
    }
    if (!completor) {
        return;
    }
    QelRef<Trel::ISearchFuture> future =
        QelQueryOrThrow<Trel::ISearchFuture>(completor.get(), Trel::IID_ISearchFuture);
    if (future->IsCancelRequested()) {
        CloseCancelled(future.get(), completor.get(), id, replyContent);
    } else {
        ProcessReplyFor(completor.get(), id, replyContent);
    }
}

void SearchClientWorker::ProcessReplyFor(Trel::ISearchFutureCompletor* completor, int32_t requestId,
                                         const QByteArray& replyContent) {
    // Read through the reply's bytes: a reader made on the whole array would first convert
    // all of it to UTF-16, for the few elements of the envelope at its start.
    ReplyReader reply(replyContent.constData(), static_cast<uint32_t>(replyContent.size()));
    QXmlStreamReader& reader = reply.Xml();
    // A reply without the envelope is not for us to act on, unless it cannot be read at all:
    // then it may well have been the answer, and its request would wait for ever.
    if (!SkipToElement(kReplyRoot, reader)) {
        CloseIfUnreadable(reply, completor, requestId);
        return;
    }
    const QString idText = reader.attributes().value(kMessageIdAttribute).toString();
    if (idText.isEmpty()) {
        CloseIfUnreadable(reply, completor, requestId);
        return;
    }
    if (!SameRequestId(idText, static_cast<uint>(requestId))) {
        qWarning().noquote().nospace() << "Message IDs do not match! inXML: " << idText
                                       << ", stream: " << static_cast<uint>(requestId);
        return;
    }
    if (!SkipToElement(kResultElement, reader)) {
        CloseIfUnreadable(reply, completor, requestId);
        return;
    }
    const QString action = reader.attributes().value(kActionAttribute).toString();
    if (action.isEmpty()) {
        CloseIfUnreadable(reply, completor, requestId);
        return;
    }
    bool refused = false;
    if (action == kActionError) {
        StoreErrorReply(reply, completor);
    } else if (action == kActionCompleted || action == kActionPartial) {
        refused = HandOverResult(reply, completor, replyContent);
    } else {
        refused = StoreIfUnreadable(reply, completor);
    }
    if (refused || (action != kActionPartial && action != kMessageReceived)) {
        ForgetPending(requestId, completor);
        completor->SignalCompletion();
    }
}

void SearchClientWorker::StoreErrorReply(ReplyReader& reply,
                                         Trel::ISearchFutureCompletor* completor) {
    QXmlStreamReader& reader = reply.Xml();
    const QString message = SkipToElement(kErrorDescription, reader)
                                ? reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement)
                                : QString();
    if (!StoreIfUnreadable(reply, completor)) {
        completor->SetError(static_cast<uint32_t>(kQelFailed), message.toUtf8().constData(),
                            nullptr, 0);
    }
}

bool SearchClientWorker::HandOverResult(ReplyReader& reply, Trel::ISearchFutureCompletor* completor,
                                        const QByteArray& replyContent) {
    const QelRef<Trel::ISearchFutureCompletor> held(completor);
    QelRef<Trel::ISearchClientSetXMLFutureCompletor> typed =
        held.query<Trel::ISearchClientSetXMLFutureCompletor>(
            Trel::IID_ISearchClientSetXMLFutureCompletor);
    // The plain future takes no document, and the raw-XML future keeps it unread for the host:
    // for them the rest of the reply is read here, so that a broken one is not taken for a result.
    const bool readsItself = typed && !held.query<Trel::ISearchClientSendXMLFuture>(
                                          Trel::IID_ISearchClientSendXMLFuture);
    if (!readsItself && StoreIfUnreadable(reply, completor)) {
        return true;
    }
    if (!typed) {
        completor->SetResultCode(static_cast<uint32_t>(kQelOk));
        return false;
    }
    // A parsing future reads the reply to its end and refuses one it cannot read whole, with the
    // error already stored; the request then ends here, as no later reply can mend it.
    return QelFailed(
        typed->SetReplyXML(replyContent.constData(), static_cast<uint32_t>(replyContent.size())));
}

bool SearchClientWorker::StoreIfUnreadable(ReplyReader& reply,
                                           Trel::ISearchFutureCompletor* completor) {
    reply.ReadToEnd();
    if (!reply.IsUnreadable()) {
        return false;
    }
    completor->SetError(static_cast<uint32_t>(kQelFailed), reply.UnreadableText().constData(),
                        nullptr, 0);
    return true;
}

void SearchClientWorker::CloseIfUnreadable(ReplyReader& reply,
                                           Trel::ISearchFutureCompletor* completor,
                                           int32_t requestId) {
    if (StoreIfUnreadable(reply, completor)) {
        ForgetPending(requestId, completor);
        completor->SignalCompletion();
    }
}

void SearchClientWorker::CloseCancelled(Trel::ISearchFuture* future,
                                        Trel::ISearchFutureCompletor* completor, int32_t requestId,
                                        const QByteArray& replyContent) {
    // Any reply closes a cancelled request; the future keeps the result it already holds.
    ForgetPending(requestId, completor);
    completor->SignalCompletion();
    if (ReplyResultAction(replyContent) != kActionPartial) {
        return;
    }
    // The service is still producing results: tell it to stop, under the request's own id,
    // ahead of anything queued.
    ClientMessage cancel(future, BuildCancelDocument(m_Client->GetIndexerKind(),
                                                     static_cast<int32_t>(future->GetRequestId())));
    ProcessMessage(cancel);
}

} // namespace TrelImpl
