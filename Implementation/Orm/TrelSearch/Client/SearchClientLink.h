#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Interfaces/ISearchFuture.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace TrelImpl {

class CSearchClient;
class SearchClientWorker;

// The one link between a search client and its worker, shared by both. Either side may go
// first: the client cuts its end in its destructor, the worker cuts its end when its thread
// finishes. A call never reaches an object that is being destroyed:
// - the client's end is guarded by m_ClientMutex, held for the length of every call through it;
// - the worker's end is crossed by every request of every host thread, so it takes no lock: a
//   call counts itself in m_WorkerCalls before it reads the worker, and cutting the end waits
//   until the calls that may have read it are out (only cutting ever waits, on m_CutMutex).
//
// Lock order: m_ClientMutex, then the lock of the worker's PendingRequests.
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
    // Hands something to the worker and wakes its thread, counted in m_WorkerCalls so the
    // worker cannot be cut meanwhile; false, with nothing done, once there is no worker.
    template <class Tell> bool TellWorker(Tell tell);
    // A call through the worker's end is out: the last one out wakes a cut that waits for it.
    void LeaveWorkerCall();
    class WorkerCall; // counts one call in m_WorkerCalls for as long as it lives

    std::mutex m_ClientMutex;
    CSearchClient* m_Client; // guarded by m_ClientMutex

    // The worker's end; every access is sequentially consistent, which the cut relies on.
    std::atomic<SearchClientWorker*> m_Worker{nullptr};
    // Calls through the worker's end that are in progress (any thread).
    std::atomic<uint32_t> m_WorkerCalls{0};
    // Cuts waiting for those calls to end (worker and client thread).
    std::atomic<uint32_t> m_Cutters{0};
    std::mutex m_CutMutex;
    std::condition_variable m_CallsEnded; // with m_CutMutex
};

} // namespace TrelImpl
