#include "Implementation/Orm/TrelSearch/Client/SearchClientLink.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientWorker.h"

namespace TrelImpl {

SearchClientLink::SearchClientLink(CSearchClient* client) : m_Client(client) {}

void SearchClientLink::AttachWorker(SearchClientWorker* worker) {
    std::lock_guard<std::mutex> lock(m_WorkerMutex);
    m_Worker = worker;
}

void SearchClientLink::CutClient() {
    std::lock_guard<std::mutex> lock(m_ClientMutex);
    m_Client = nullptr;
}

template <class Tell> bool SearchClientLink::TellWorker(Tell tell) {
    std::lock_guard<std::mutex> lock(m_WorkerMutex);
    if (!m_Worker) {
        return false;
    }
    try {
        tell(m_Worker);
    } catch (...) {
        // What the worker was told before the failure (a stop, say) must still reach it.
        m_Worker->WakeThread();
        throw;
    }
    m_Worker->WakeThread();
    return true;
}

bool SearchClientLink::QueueOnWorker(const ClientMessage& message) {
    return TellWorker([&message](SearchClientWorker* worker) { worker->EnqueueMessage(message); });
}

bool SearchClientLink::StopWorker(Trel::ISearchFuture* stopFuture) {
    return TellWorker(
        [stopFuture](SearchClientWorker* worker) { worker->RequestStop(stopFuture); });
}

void SearchClientLink::CutWorker() {
    std::lock_guard<std::mutex> lock(m_WorkerMutex);
    m_Worker = nullptr;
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
