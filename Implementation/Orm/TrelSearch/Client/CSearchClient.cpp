#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Implementation/Orm/TrelSearch/Client/DescriptorHeadroom.h"
#include "Implementation/Orm/TrelSearch/Client/ModuleApplication.h"
#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientLink.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Client/SearchThreadReaper.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Implementation/Orm/TrelSearch/Futures/RequestIds.h"
#include "Interfaces/IFutureCompletor.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"
#include "Platform/Togl.h"
#include "Platform/TrelSearchSupport.h"
#include "Qel/QelCaught.h"

#include <QThread>

#include <cstdint>
#include <cstring>
#include <memory>

namespace TrelImpl {

namespace {

constexpr const char* kSpeechToTextToggle = "/Ednor/EnableZentMLSpeechToText";
constexpr const char* kLanguageIdProperty = "LanguageID";
constexpr const char* kProjectRootProperty = "ProjRoot";
constexpr uint16_t kScopeBins = 0x1;
constexpr uint16_t kScopeScripts = 0x2;
// What a worker needs before its first socket work can fail gracefully: its thread's wake-up,
// its socket, and the pipes of a service start.
constexpr int kWorkerStartDescriptors = 16;
constexpr const char* kNoDescriptorsText =
    "Too few file descriptors are free to start the search client's worker thread";
constexpr const char* kNoThreadText = "The search client's worker thread could not be started";

// Completes a request that can no longer reach the service, so its future never hangs.
void FailRequest(Trel::ISearchFuture* future, const char* reason) {
    QelRef<Trel::ISearchFutureCompletor> completor =
        QelQueryOrThrow<Trel::ISearchFutureCompletor>(future, Trel::IID_ISearchFutureCompletor);
    completor->SetError(static_cast<uint32_t>(kQelFailed), reason, __FILE__, __LINE__);
    completor->SignalCompletion();
}

QString FromUtf16(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The concrete class behind a typed future that was just created, reached through its typed
// interface (the class derives from it first).
template <class Class, class Typed> Class* TypedFuture(const QelRef<Trel::ISearchFuture>& future) {
    return static_cast<Class*>(QelQueryOrThrow<Typed>(future.get(), Typed::kUID).get());
}

} // namespace

CSearchClient::CSearchClient(IQelUnknown* outer)
    : QelComponent(outer), m_Link(std::make_shared<SearchClientLink>(this)) {}

CSearchClient::~CSearchClient() {
    const uint32_t state = m_State.load();
    if (state != NotInitialized && state != ShuttingDown) {
        QelRef<Trel::ISearchFuture> stop;
        if (Shutdown(stop.put()) == kQelOk) {
            stop->WaitFor(static_cast<uint32_t>(GetSearchClientTimings().stopWaitMs));
        }
    }
    // From here on the worker finds no client, however far its stop has come.
    m_Link->CutClient();
}

QelResult CSearchClient::InitializeInstance(IQelUnknown* host) {
    return QelKeepHostUnknown(host, &m_HostUnknown);
}

// --- settings ---------------------------------------------------------------------------------

QelResult CSearchClient::SetLogDirectory(const char16_t* path) try {
    return SetStartText(path, &m_LogDirectory);
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SetLanguages(const char16_t* languages) try {
    return SetStartText(languages, &m_Languages);
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SetStartText(const char16_t* text, QString* setting) {
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    if (m_State.load() != NotInitialized) {
        return kQelAlreadyInitialized;
    }
    if (!text) {
        return kQelInvalidArgument;
    }
    *setting = FromUtf16(text);
    return kQelOk;
}

QelResult CSearchClient::SetWorkgroupFlags(int32_t installed, int32_t client, int32_t disconnected,
                                           int32_t remoteInstalled) try {
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    if (m_State.load() != NotInitialized) {
        return kQelAlreadyInitialized;
    }
    m_WorkgroupInstalled = installed != 0;
    m_WorkgroupClient = client != 0;
    m_WorkgroupDisconnected = disconnected != 0;
    m_WorkgroupRemoteInstalled = remoteInstalled != 0;
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SetCredentials(const char* user, const char* password,
                                        const char* key) try {
    if (!user || !password || !key) {
        return kQelInvalidArgument;
    }
    const QString userText = QString::fromUtf8(user);
    const QString passwordText = QString::fromUtf8(password);
    const QString keyText = QString::fromUtf8(key);
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    m_User = userText;
    m_Password = passwordText;
    m_Key = keyText;
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::AddServiceArgument(const char16_t* argument, const char16_t* value) try {
    if (!argument) {
        return kQelInvalidArgument;
    }
    const QString argumentText = FromUtf16(argument);
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    m_ExtraArguments.append(argumentText);
    if (value) {
        m_ExtraArguments.append(FromUtf16(value));
    }
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

// --- lifecycle --------------------------------------------------------------------------------

QelResult CSearchClient::Initialize(Trel::ISearchFuture** out) try {
    if (m_State.load() != NotInitialized) {
        return kQelAlreadyInitialized;
    }
    // Made before the state moves, so a failure to make it leaves the client as it was; a
    // caller that loses the race below simply lets its future go.
    QelRef<Trel::ISearchFuture> initFuture;
    if (const QelResult created = NewLifecycleFuture(out, &initFuture); QelFailed(created)) {
        return created;
    }
    // Held until the worker is attached: a setter then sees either the old state with its
    // write taken into the copy below, or Initializing; a Shutdown finds the worker in place.
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    uint32_t expected = NotInitialized;
    if (!m_State.compare_exchange_strong(expected, Initializing)) {
        return kQelAlreadyInitialized;
    }
    // A worker that cannot start fails the initialisation through its future, as a failed
    // service start does; the state stays Initializing, so the client is still initialised
    // once only, and Shutdown ends it at once.
    if (const char* failure = StartWorker(initFuture.get())) {
        FailRequest(initFuture.get(), failure);
    }
    *out = initFuture.detach();
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

const char* CSearchClient::StartWorker(Trel::ISearchFuture* initFuture) {
    if (!HasDescriptorHeadroom(kWorkerStartDescriptors)) {
        return kNoDescriptorsText;
    }
    // A worker thread's event loop runs only once the process has an application object.
    if (const char* failure = ModuleApplication::Ensure()) {
        return failure;
    }
    // Owned here until the thread runs, so a failure on the way (an allocation that throws
    // included) leaves nothing made, attached or adopted behind.
    auto worker = std::make_unique<SearchClientWorker>(m_Link, initFuture, nullptr);
    auto thread = std::make_unique<QThread>();
    QObject::connect(thread.get(), &QThread::started, worker.get(),
                     &SearchClientWorker::threadStarted);
    QObject::connect(thread.get(), &QThread::finished, worker.get(),
                     &SearchClientWorker::threadFinished);
    if (!SearchThreadReaper::Adopt(thread.get())) {
        return kNoThreadText;
    }
    m_Link->AttachWorker(worker.get());
    try {
        worker->SetLogDirectory(m_LogDirectory);
        worker->SetLanguages(m_Languages);
        worker->SetExtraArguments(m_ExtraArguments);
        worker->moveToThread(thread.get());
        if (Togl_GetToggle(kSpeechToTextToggle)) {
            worker->SetCredentials(m_User, m_Password, m_Key);
        }
        thread->start(QThread::InheritPriority);
    } catch (...) {
        m_Link->CutWorker();
        SearchThreadReaper::Disown(thread.get());
        throw;
    }
    if (thread->isRunning() || thread->isFinished()) {
        // The worker and the thread delete themselves when the thread ends.
        static_cast<void>(worker.release());
        static_cast<void>(thread.release());
        return nullptr;
    }
    // The system made no thread: nothing ever ran on it, so both are deleted here.
    SearchThreadReaper::Disown(thread.get());
    m_Link->CutWorker();
    return kNoThreadText;
}

uint32_t CSearchClient::GetState() {
    return m_State.load();
}

QelResult CSearchClient::Reserved10() {
    return kQelNotImplemented;
}

QelResult CSearchClient::Reserved13() {
    return kQelNotImplemented;
}

QelResult CSearchClient::Reserved14() {
    return kQelNotImplemented;
}

QelResult CSearchClient::SendCancel(Trel::ISearchFuture** out) try {
    return SendAction("Cancel", out);
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::Shutdown(Trel::ISearchFuture** out) try {
    const uint32_t state = m_State.load();
    if (state == NotInitialized || state == ShuttingDown) {
        return kQelFailed;
    }
    QelRef<Trel::ISearchFuture> stopFuture;
    if (const QelResult created = NewLifecycleFuture(out, &stopFuture); QelFailed(created)) {
        return created;
    }
    {
        // Waits for an Initialize that is attaching its worker, so the stop always reaches it.
        std::lock_guard<std::mutex> lock(m_SettingsMutex);
        if (!BeginShutdown()) {
            return kQelFailed;
        }
    }
    if (!m_Link->StopWorker(stopFuture.get())) {
        // The worker is already gone: nothing is left to stop.
        QelRef<Trel::IFutureCompletor> completor =
            QelQueryOrThrow<Trel::IFutureCompletor>(stopFuture.get(), Trel::IID_IFutureCompletor);
        completor->SetResultCode(static_cast<uint32_t>(kQelOk));
        completor->SignalCompletion();
    }
    *out = stopFuture.detach();
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

bool CSearchClient::BeginShutdown() {
    // The worker moves the state on meanwhile (Launching, Launched, Connected); whichever value
    // it holds, only one caller turns it into ShuttingDown.
    uint32_t current = m_State.load();
    while (current != NotInitialized && current != ShuttingDown) {
        if (m_State.compare_exchange_weak(current, ShuttingDown)) {
            return true;
        }
    }
    return false;
}

uint32_t CSearchClient::GetNextRequestId() {
    return NextRequestId();
}

// --- what the worker uses ---------------------------------------------------------------------

void CSearchClient::SetState(uint32_t value) {
    // The stop, once begun, is never undone by a connection that arrives late.
    uint32_t current = m_State.load();
    while (current != ShuttingDown && !m_State.compare_exchange_weak(current, value)) {
    }
}

int32_t CSearchClient::GetIndexerKind() const {
    return m_IndexerKind;
}

void CSearchClient::SetIndexerKind(int32_t kind) {
    m_IndexerKind = kind;
}

void CSearchClient::GetWorkgroupFlags(bool* installed, bool* client, bool* disconnected,
                                      bool* remoteInstalled) const {
    std::lock_guard<std::mutex> lock(m_SettingsMutex);
    if (installed) {
        *installed = m_WorkgroupInstalled;
    }
    if (client) {
        *client = m_WorkgroupClient;
    }
    if (disconnected) {
        *disconnected = m_WorkgroupDisconnected;
    }
    if (remoteInstalled) {
        *remoteInstalled = m_WorkgroupRemoteInstalled;
    }
}

void CSearchClient::resendProps() {
    QString projectRoot, databaseRoot, projectUID, languageID;
    {
        std::lock_guard<std::mutex> lock(m_PropsMutex);
        projectRoot = m_ProjectRoot;
        databaseRoot = m_DatabaseRoot;
        projectUID = m_ProjectUID;
        languageID = m_LanguageID;
    }
    Trel::ISearchClient* self = this;
    if (!projectRoot.isEmpty() && !databaseRoot.isEmpty()) {
        QelRef<Trel::ISearchFuture> future;
        self->SetProjectRoots(reinterpret_cast<const char16_t*>(projectRoot.utf16()),
                              reinterpret_cast<const char16_t*>(databaseRoot.utf16()),
                              reinterpret_cast<const char16_t*>(projectUID.utf16()), future.put());
    }
    if (!languageID.isEmpty()) {
        QelRef<Trel::ISearchFuture> future;
        self->SetProperty(kLanguageIdProperty, languageID.toUtf8().constData(), future.put());
    }
}

bool CSearchClient::QueueMessage(QByteArray document, Trel::ISearchFuture* future) {
    const uint32_t state = m_State.load();
    if (state == NotInitialized) {
        FailRequest(future, "The search client is not initialized");
        return true;
    }
    if (state == ShuttingDown) {
        FailRequest(future, "The search client is shutting down");
        return true;
    }
    if (state == Initializing) {
        // Initialize may still be attaching the worker; it holds the lock until it has.
        std::lock_guard<std::mutex> lock(m_SettingsMutex);
    }
    if (!m_Link->QueueOnWorker(ClientMessage(future, std::move(document)))) {
        FailRequest(future, "The search client's worker has stopped");
    }
    return true;
}

// --- requests ---------------------------------------------------------------------------------

template <class Build>
QelResult CSearchClient::Request(QelCreateInstanceFn creator, Trel::ISearchFuture** out,
                                 Build build) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    QelRef<Trel::ISearchFuture> future;
    const QelResult created =
        creator(m_HostUnknown.get(), nullptr, Trel::IID_ISearchFuture, future.putVoid());
    if (QelFailed(created)) {
        return created;
    }
    QByteArray document = build(future);
    // A text the document could not hold (a lone UTF-16 surrogate) is refused like any other
    // bad argument; nothing is sent and nothing is remembered.
    if (document.isNull()) {
        return kQelInvalidArgument;
    }
    QueueMessage(std::move(document), future.get());
    *out = future.detach();
    return kQelOk;
}

QelResult CSearchClient::NewLifecycleFuture(Trel::ISearchFuture** out,
                                            QelRef<Trel::ISearchFuture>* future) {
    if (!out) {
        return kQelInvalidArgument;
    }
    return CreateSearchFuture(m_HostUnknown.get(), nullptr, Trel::IID_ISearchFuture,
                              future->putVoid());
}

QelResult CSearchClient::SetProjectRoots(const char16_t* projectRoot, const char16_t* databaseRoot,
                                         const char16_t* projectUID,
                                         Trel::ISearchFuture** out) try {
    if (!projectRoot || !databaseRoot || !projectUID) {
        return kQelInvalidArgument;
    }
    const QString root = FromUtf16(projectRoot);
    const QString database = FromUtf16(databaseRoot);
    const QString uid = FromUtf16(projectUID);
    const QelResult requested =
        Request(&CreateSearchFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
            return RequestDocument(m_IndexerKind, "SetProperty", future->GetRequestId())
                .Utf8Element("Property", "ProjRoot")
                .Element("V", root)
                .Utf8Element("Property", "DBRoot")
                .Element("V", database)
                .Utf8Element("Property", "ProjUID")
                .Element("V", uid)
                .Finish();
        });
    if (QelSucceeded(requested)) {
        std::lock_guard<std::mutex> lock(m_PropsMutex);
        m_ProjectRoot = root;
        m_DatabaseRoot = database;
        m_ProjectUID = uid;
    }
    return requested;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SetHostBins(Trel::ISearchStringList* bins, const char16_t* host,
                                     Trel::ISearchFuture** out) try {
    if (!bins || !host) {
        return kQelInvalidArgument;
    }
    return Request(&CreateSearchFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
        RequestDocument document(m_IndexerKind, "SetHostBins", future->GetRequestId());
        document.Element("Host", FromUtf16(host));
        // The count is asked again after every element, as the list may be read while it grows.
        for (uint32_t i = 0; i < bins->GetCount(); ++i) {
            const char16_t* bin = nullptr;
            if (QelSucceeded(bins->GetString(i, &bin)) && bin) {
                document.Element("Bin", FromUtf16(bin));
            }
        }
        return document.Finish();
    });
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SendAction(const char* action, Trel::ISearchFuture** out) try {
    if (m_State.load() != Connected) {
        return kQelFailed;
    }
    return Request(&CreateSearchFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
        return RequestDocument(m_IndexerKind, action ? action : "", future->GetRequestId())
            .Finish();
    });
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SetProperty(const char* name, const char* value,
                                     Trel::ISearchFuture** out) try {
    if (!name || !value || std::strcmp(name, kProjectRootProperty) == 0) {
        return kQelInvalidArgument;
    }
    const QelResult requested =
        Request(&CreateSearchFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
            return RequestDocument(m_IndexerKind, "SetProperty", future->GetRequestId())
                .Utf8Element("Property", name)
                .Utf8Element("V", value)
                .Finish();
        });
    if (QelSucceeded(requested) && std::strcmp(name, kLanguageIdProperty) == 0) {
        const QString valueText = QString::fromUtf8(value);
        std::lock_guard<std::mutex> lock(m_PropsMutex);
        m_LanguageID = valueText;
    }
    return requested;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::GetProperty(const char* name, Trel::ISearchFuture** out) try {
    if (!name) {
        return kQelInvalidArgument;
    }
    return Request(&CreateGetPropertyFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
        TypedFuture<CSearchClientGetPropertyFuture, Trel::ISearchClientGetPropertyFuture>(future)
            ->SetPropertyName(name);
        return RequestDocument(m_IndexerKind, "GetProperty", future->GetRequestId())
            .Utf8Element("Property", name)
            .Finish();
    });
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::FindMob(const char* query, uint16_t scope, Trel::ISearchFuture** out) try {
    if (!query || (scope & (kScopeBins | kScopeScripts)) == 0) {
        return kQelInvalidArgument;
    }
    return Request(&CreateFindMobFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
        TypedFuture<CSearchClientFindMobFuture, Trel::ISearchClientFindMobFuture>(future)->SetQuery(
            query);
        RequestDocument document(m_IndexerKind, "Query", future->GetRequestId());
        document.Utf8Element("Mob", query).Utf8Element("Col", "");
        if (scope & kScopeBins) {
            document.Utf8Element("SearchBins", "1");
        }
        if (scope & kScopeScripts) {
            document.Utf8Element("SearchScripts", "1");
        }
        return document.Finish();
    });
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::GetIndexStats(bool update, Trel::ISearchFuture** out) try {
    const char* action = update ? "GetStatsUpdate" : "GetStats";
    return Request(&CreateGetIndexStatsFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
        return RequestDocument(m_IndexerKind, action, future->GetRequestId()).Finish();
    });
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClient::SendXML(const char* xml, uint32_t length, Trel::ISearchFuture** out) try {
    // A frame's length field is signed 32-bit, so longer documents cannot be sent.
    if (!xml || !out || length > static_cast<uint32_t>(INT32_MAX)) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    // The host's document is read only up to `length` bytes (or its terminator, if sooner),
    // so a missing terminator never makes us read past the buffer.
    const QByteArray text(xml, static_cast<int>(qstrnlen(xml, length)));
    ReplyReader document(text.constData(), static_cast<uint32_t>(text.size()));
    if (!SkipToElement(QStringLiteral("ZentSearchMessage"), document.Xml())) {
        return kQelInvalidArgument;
    }
    const QString messageId =
        document.Xml().attributes().value(QStringLiteral("MessageID")).toString();
    if (messageId.isEmpty()) {
        return kQelInvalidArgument;
    }
    // Ids travel as signed 32-bit numbers; a negative id names the same 32 bits.
    const uint32_t id = static_cast<uint32_t>(messageId.toLongLong(nullptr, 10));
    return Request(&CreateSendXMLFuture, out, [&](const QelRef<Trel::ISearchFuture>& future) {
        QelQueryOrThrow<Trel::IFutureCompletor>(future.get(), Trel::IID_IFutureCompletor)
            ->SetRequestId(id);
        return QByteArray(xml, static_cast<int>(length));
    });
} catch (...) {
    return QelCaughtResult();
}

} // namespace TrelImpl
