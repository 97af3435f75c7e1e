#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Interfaces/ISearchFuture.h"

#include <QtGlobal>

#include <cstdint>
#include <mutex>

namespace TrelImpl {

class CSearchClient;
class SearchClientWorker;

// The one link between a search client and its worker, shared by both. Either side may go
// first: the client cuts its end in its destructor, the worker cuts its end when its thread
// finishes. Each end is guarded by its own mutex, held for the length of every call through it,
// so a call never reaches an object that is being destroyed.
//
// Lock order: m_ClientMutex, then m_WorkerMutex, then the lock of the worker's PendingRequests.
class SearchClientLink {
public:
    explicit SearchClientLink(CSearchClient* client);
    Q_DISABLE_COPY(SearchClientLink)

    // --- client side (host threads) ---
    void AttachWorker(SearchClientWorker* worker);
    // The client is being destroyed: from now on the worker's calls find no client.
    void CutClient();
    // Enqueues the message and wakes the worker; false when the worker is gone.
    bool QueueOnWorker(const ClientMessage& message);
    // RequestStop and WakeThread on the worker; false when the worker is gone.
    bool StopWorker(Trel::ISearchFuture* stopFuture);

    // --- worker side (worker thread) ---
    // The worker's thread has finished: no further message reaches it.
    void CutWorker();
    // The client's state; ShuttingDown once the client is gone.
    uint32_t GetState();
    void SetState(uint32_t state);
    int32_t GetIndexerKind();
    void GetWorkgroupFlags(bool* installed, bool* client, bool* disconnected,
                           bool* remoteInstalled);
    void ResendProps();

private:
    // Hands something to the worker and wakes its thread, under m_WorkerMutex so the worker
    // cannot be cut meanwhile; false, with nothing done, once there is no worker.
    template <class Tell> bool TellWorker(Tell tell);

    std::mutex m_ClientMutex;
    CSearchClient* m_Client; // guarded by m_ClientMutex
    std::mutex m_WorkerMutex;
    SearchClientWorker* m_Worker = nullptr; // guarded by m_WorkerMutex
};

} // namespace TrelImpl
