#pragma once

#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Interfaces/ISearchClient.h"
#include "Qel/QelComponent.h"
#include "Qel/QelRef.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace TrelImpl {

class SearchClientLink;

// The host's connection to one indexer service.
//
// Threads: host threads call the interface, from any number of threads at once. m_SettingsMutex
// guards the settings (read by Initialize and, for the workgroup flags, by the worker thread) and
// serialises the host's state transitions, so a setter's state test and its write are one step
// and a Shutdown never sees a client that is half way through Initialize. m_PropsMutex guards the
// four remembered values that the worker thread re-sends after every connection. m_State is one
// atomic word written by both sides: the host's transitions are compare-exchanges, so exactly one
// Initialize and one Shutdown win. The worker reaches the client only through the shared
// SearchClientLink, which the destructor cuts.
//
// Lock order: m_SettingsMutex, then the link's mutexes (the worker thread holds the link's
// client end while it reads the workgroup flags, and never holds its worker end then).
class CSearchClient : public QelComponent<CSearchClient, Trel::ISearchClient> {
public:
    explicit CSearchClient(IQelUnknown* outer);
    ~CSearchClient() override;

    QelResult InitializeInstance(IQelUnknown* host) override;

    // Trel::ISearchClient, slots 3 to 23.
    QelResult SetLogDirectory(const char16_t* path) override;
    QelResult SetLanguages(const char16_t* languages) override;
    QelResult SetWorkgroupFlags(int32_t installed, int32_t client, int32_t disconnected,
                                int32_t remoteInstalled) override;
    QelResult SetCredentials(const char* user, const char* password, const char* key) override;
    QelResult AddServiceArgument(const char16_t* argument, const char16_t* value) override;
    QelResult Initialize(Trel::ISearchFuture** out) override;
    uint32_t GetState() override;
    QelResult Reserved10() override;
    QelResult SendCancel(Trel::ISearchFuture** out) override;
    QelResult Shutdown(Trel::ISearchFuture** out) override;
    QelResult Reserved13() override;
    QelResult Reserved14() override;
    QelResult SetProjectRoots(const char16_t* projectRoot, const char16_t* databaseRoot,
                              const char16_t* projectUID, Trel::ISearchFuture** out) override;
    QelResult SetHostBins(Trel::ISearchStringList* bins, const char16_t* host,
                          Trel::ISearchFuture** out) override;
    QelResult SendAction(const char* action, Trel::ISearchFuture** out) override;
    QelResult SetProperty(const char* name, const char* value, Trel::ISearchFuture** out) override;
    QelResult GetProperty(const char* name, Trel::ISearchFuture** out) override;
    QelResult FindMob(const char* query, uint16_t scope, Trel::ISearchFuture** out) override;
    QelResult GetIndexStats(bool update, Trel::ISearchFuture** out) override;
    QelResult SendXML(const char* xml, uint32_t length, Trel::ISearchFuture** out) override;
    uint32_t GetNextRequestId() override;

    // What the worker uses, through the link.
    void SetState(uint32_t value);
    int32_t GetIndexerKind() const;
    void SetIndexerKind(int32_t kind);
    void GetWorkgroupFlags(bool* installed, bool* client, bool* disconnected,
                           bool* remoteInstalled) const;
    void resendProps();

    // Hands a finished request document to the worker's queue. A request that can no longer
    // be written (no worker yet, stop begun, worker gone) completes at once with kQelFailed.
    bool QueueMessage(QByteArray document, Trel::ISearchFuture* future);

private:
    // A text setting the worker takes at Initialize: refused once the client is initialised.
    QelResult SetStartText(const char16_t* text, QString* setting);
    // Creates the worker and its thread, hands the settings over and starts the thread, with
    // m_SettingsMutex held and the state Initializing. Null when the thread runs; otherwise why
    // it could not start, with nothing left running.
    const char* StartWorker(Trel::ISearchFuture* initFuture);

    // A request: rejects a null out pointer, clears it and makes the request's future with
    // `creator`; then `build(future)` writes the request's document (and fills a typed future
    // in), the document is queued and the future handed to the host. A document that could not
    // be written (null) is refused with kQelInvalidArgument and nothing is queued.
    template <class Build>
    QelResult Request(QelCreateInstanceFn creator, Trel::ISearchFuture** out, Build build);
    // Initialize's and Shutdown's future: rejects a null out pointer, leaving it as it is, and
    // makes a plain future.
    QelResult NewLifecycleFuture(Trel::ISearchFuture** out, QelRef<Trel::ISearchFuture>* future);
    // Moves any state from Initializing to Connected to ShuttingDown; false when another
    // Shutdown came first or the client was never initialised.
    bool BeginShutdown();

    QelRef<IQelUnknown> m_HostUnknown;
    std::shared_ptr<SearchClientLink> m_Link;
    int32_t m_IndexerKind = 0;
    std::atomic<uint32_t> m_State{NotInitialized};
    // Mutable: GetWorkgroupFlags is a const reader.
    mutable std::mutex m_SettingsMutex;
    QString m_LogDirectory;                  // guarded by m_SettingsMutex
    QString m_Languages;                     // guarded by m_SettingsMutex
    QString m_User;                          // guarded by m_SettingsMutex
    QString m_Password;                      // guarded by m_SettingsMutex
    QString m_Key;                           // guarded by m_SettingsMutex
    bool m_WorkgroupInstalled = false;       // guarded by m_SettingsMutex
    bool m_WorkgroupClient = false;          // guarded by m_SettingsMutex
    bool m_WorkgroupDisconnected = false;    // guarded by m_SettingsMutex
    bool m_WorkgroupRemoteInstalled = false; // guarded by m_SettingsMutex
    QStringList m_ExtraArguments;            // guarded by m_SettingsMutex
    std::mutex m_PropsMutex;
    QString m_ProjectRoot;  // guarded by m_PropsMutex
    QString m_DatabaseRoot; // guarded by m_PropsMutex
    QString m_ProjectUID;   // guarded by m_PropsMutex
    QString m_LanguageID;   // guarded by m_PropsMutex
};

} // namespace TrelImpl
