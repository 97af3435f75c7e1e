#include "Implementation/Orm/TrelSearch/Client/SearchClientLink.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"

namespace TrelImpl {

SearchClientLink::SearchClientLink(CSearchClient* client) : m_Client(client) {}

void SearchClientLink::AttachWorker(SearchClientWorker* worker) {
    m_Worker.store(worker);
}

void SearchClientLink::CutClient() {
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    m_Client = nullptr;
}

// One call through the worker's end, counted for as long as it lives, however it leaves.
class SearchClientLink::WorkerCall {
public:
    explicit WorkerCall(SearchClientLink& link) : m_Link(link) {
        m_Link.m_WorkerCalls.fetch_add(1);
    }
    ~WorkerCall() { m_Link.LeaveWorkerCall(); }
    WorkerCall(const WorkerCall&) = delete;
    WorkerCall& operator=(const WorkerCall&) = delete;

private:
    SearchClientLink& m_Link;
};

template <class Tell> bool SearchClientLink::TellWorker(Tell tell) {
    // Once cut, calls leave at once without being counted, so a cut is never kept waiting by
    // a stream of calls that come after it.
    if (!m_Worker.load()) {
        return false;
    }
    // Counted before the worker is read: a cut that comes after this read sees the count (all
    // three atomics are sequentially consistent) and waits for this call to leave.
    const WorkerCall call(*this);
    SearchClientWorker* worker = m_Worker.load();
    if (!worker) {
        return false;
    }
    try {
        tell(worker);
    } catch (...) {
        // What the worker was told before the failure (a stop, say) must still reach it.
        worker->WakeThread();
        throw;
    }
    worker->WakeThread();
    return true;
}

void SearchClientLink::LeaveWorkerCall() {
    if (m_WorkerCalls.fetch_sub(1) == 1 && m_Cutters.load() != 0) {
        // Under the mutex, so a cut between its test and its wait cannot miss this.
        std::lock_guard<std::mutex> lock(m_CutMutex);
        m_CallsEnded.notify_all();
    }
}

bool SearchClientLink::QueueOnWorker(const ClientMessage& message) {
    return TellWorker([&message](SearchClientWorker* worker) { worker->EnqueueMessage(message); });
}

bool SearchClientLink::StopWorker(Trel::ISearchFuture* stopFuture) {
    return TellWorker(
        [stopFuture](SearchClientWorker* worker) { worker->RequestStop(stopFuture); });
}

void SearchClientLink::CutWorker() {
    m_Cutters.fetch_add(1);
    m_Worker.store(nullptr);
    // A call that read the worker counted itself first, so it is seen here until it leaves;
    // the calls counted now are short (a queue insertion and a wake-up) and never wait.
    {
        std::unique_lock<std::mutex> lock(m_CutMutex);
        m_CallsEnded.wait(lock, [this] { return m_WorkerCalls.load() == 0; });
    }
    m_Cutters.fetch_sub(1);
}

uint32_t SearchClientLink::GetState() {
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    return m_Client ? m_Client->GetState() : static_cast<uint32_t>(ShuttingDown);
}

void SearchClientLink::SetState(uint32_t state) {
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    if (m_Client) {
        m_Client->SetState(state);
    }
}

int32_t SearchClientLink::GetIndexerKind() {
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    return m_Client ? m_Client->GetIndexerKind() : 0;
}

void SearchClientLink::GetWorkgroupFlags(bool* installed, bool* client, bool* disconnected,
                                         bool* remoteInstalled) {
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    if (m_Client) {
        m_Client->GetWorkgroupFlags(installed, client, disconnected, remoteInstalled);
        return;
    }
    for (bool* flag : {installed, client, disconnected, remoteInstalled}) {
        if (flag) {
            *flag = false;
        }
    }
}

void SearchClientLink::ResendProps() {
    // Held for the whole call: the requests it makes come back through QueueOnWorker, which
    // takes only the worker's end, after this one in the lock order.
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    if (m_Client) {
        m_Client->resendProps();
    }
}

} // namespace TrelImpl
