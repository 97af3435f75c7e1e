#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"

#include "Implementation/Orm/TrelSearch/Client/FutureOutcome.h"

#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace TrelImpl {

namespace {

constexpr const char* kStoppedText = "The search client was shut down before the request was sent";
constexpr const char* kSharedIdText =
    "Sent; replies under this request id go to the earlier request that is waiting on it";
constexpr const char* kNotWrittenText = "The connection to the indexer service was lost";
constexpr const char* kTooManyWaitingText =
    "Too many requests waiting for the indexer service; try again once it has taken them";

int32_t RequestIdOf(const ClientMessage& message) {
    return static_cast<int32_t>(message.future->GetRequestId());
}

// What a request costs while it is queued, beyond its pending entry's allowance: its document,
// and for a request that shares an earlier one's id (and so has no entry of its own) the
// allowance for its future.
qint64 QueuedCost(const ClientMessage& message) {
    return message.data.size() +
           (message.sharesPendingId ? PendingRequests::kQueuedRequestAllowanceBytes : 0);
}

} // namespace

PendingRequests::PendingRequests(Trel::ISearchFuture* initFuture, qint64 maxWaitingBytes)
    : m_InitFuture(initFuture), m_MaxWaitingBytes(maxWaitingBytes) {}

// --- any thread -------------------------------------------------------------------------------

bool PendingRequests::Enqueue(const ClientMessage& message, bool ownRequest) {
    if (!message.future) {
        return false;
    }
    QelRef<Trel::ISearchFutureCompletor> completor =
        message.future.query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor);
    const int32_t id = RequestIdOf(message);
    QByteArray refusal;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        refusal = m_Refusal;
        if (refusal.isEmpty() &&
            (ownRequest || HasRoomFor(message.data.size() + kQueuedRequestAllowanceBytes))) {
            m_Queue.push_back(message);
            // Replies find requests by id alone: under an id that is already waited on, the
            // earlier request keeps the entry and its replies, and this one is written all the
            // same (a host's own "Cancel" for that id, say) and done once it is.
            // One look-up: the completor is taken only when the id was free.
            m_Queue.back().sharesPendingId =
                !m_Pending.try_emplace(id, std::move(completor)).second;
            m_QueuedBytes += QueuedCost(m_Queue.back());
            return true;
        }
    }
    // Refused before it took anything: a stalled service must not grow the host without bound,
    // and the host thread must not wait for it either; nor for a service that never started.
    if (completor) {
        FailWith(completor.get(), kQelFailed,
                 refusal.isEmpty() ? kTooManyWaitingText : refusal.constData(), __FILE__, __LINE__);
    }
    return false;
}

bool PendingRequests::HasRoomFor(qint64 cost) const {
    // Every request the client has not finished with holds its future and pending entry,
    // queued, in the socket or written and waiting for its reply; its document is held where
    // it is (queued, or in the socket's buffer) until the service has taken it. A client that
    // holds nothing takes any one request, however large, so that no document is refused for
    // its size alone.
    const qint64 entries = static_cast<qint64>(m_Pending.size()) * kQueuedRequestAllowanceBytes;
    const qint64 held = m_QueuedBytes.load() + m_UnwrittenBytes.load() + entries;
    return held == 0 || held + cost <= m_MaxWaitingBytes;
}

void PendingRequests::RequestStop(Trel::ISearchFuture* stopFuture) {
    if (!stopFuture) {
        return;
    }
    QelRef<Trel::ISearchFuture> initFuture;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        initFuture = m_InitFuture;
        if (m_StopFuture.get() != stopFuture) {
            m_StopFuture = QelRef<Trel::ISearchFuture>(stopFuture);
        }
        m_StopRequested.store(true);
    }
    if (initFuture) {
        initFuture->Cancel();
    }
    // Taken after the stop is marked, which allocates nothing: when taking them fails for want
    // of memory, the stop still stands. Nothing is written once the stop is marked, so what
    // comes in meanwhile is failed here as well.
    std::deque<ClientMessage> queued;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        queued = TakeWholeQueue();
    }
    for (const ClientMessage& message : queued) {
        FailStopped(message);
    }
}

bool PendingRequests::IsStopRequested(Trel::ISearchFuture** out) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_StopFuture) {
        return false;
    }
    if (out) {
        *out = QelRef<Trel::ISearchFuture>(m_StopFuture).detach();
    }
    return true;
}

// --- worker thread: the queue ------------------------------------------------------------------

std::deque<ClientMessage> PendingRequests::TakeWholeQueue() {
    std::deque<ClientMessage> queued;
    queued.swap(m_Queue);
    qint64 bytes = 0;
    for (const ClientMessage& message : queued) {
        bytes += QueuedCost(message);
    }
    m_QueuedBytes -= bytes;
    return queued;
}

bool PendingRequests::TakeQueued(std::deque<ClientMessage>& batch) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    batch.swap(m_Queue);
    return !batch.empty();
}

void PendingRequests::ReturnUnsent(std::deque<ClientMessage>& unsent) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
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
    unsent.clear();
}

void PendingRequests::Sent(const ClientMessage& message, bool written) {
    if (message.sharesPendingId) {
        QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
        if (!written) {
            // What any request written on a broken connection gets when the drop is noticed.
            FailWith(completor.get(), kQelFailed, kNotWrittenText, __FILE__, __LINE__);
        } else {
            // Succeeded, with a word on where its replies go.
            completor->SetError(static_cast<uint32_t>(kQelOk), kSharedIdText, __FILE__, __LINE__);
            completor->SignalCompletion();
        }
    }
    // Given back only now, after the write has counted it in the socket's bytes, so the bound
    // is never undercounted in between.
    m_QueuedBytes -= QueuedCost(message);
}

void PendingRequests::FailStopped(const ClientMessage& message) {
    message.future->Cancel();
    QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
    Forget(RequestIdOf(message), completor.get());
    FailWith(completor.get(), kQelFailed, kStoppedText, __FILE__, __LINE__);
}

void PendingRequests::CompleteCancelledBeforeSend(const ClientMessage& message) {
    QelRef<Trel::ISearchFutureCompletor> completor = SearchCompletorOf(message.future.get());
    Forget(RequestIdOf(message), completor.get());
    m_QueuedBytes -= QueuedCost(message);
    CompleteWith(completor.get(), kQelCancelled);
}

// --- worker thread: requests waiting for replies ------------------------------------------------

QelRef<Trel::ISearchFutureCompletor> PendingRequests::Find(int32_t id) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto entry = m_Pending.find(id);
    return entry != m_Pending.end() ? entry->second : QelRef<Trel::ISearchFutureCompletor>();
}

void PendingRequests::Forget(int32_t id, Trel::ISearchFutureCompletor* completor) {
    QelRef<Trel::ISearchFutureCompletor> dropped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto entry = m_Pending.find(id);
        if (entry != m_Pending.end() && entry->second.get() == completor) {
            dropped = std::move(entry->second);
            m_Pending.erase(entry);
        }
    }
    // `dropped` lets go of its reference here, outside the lock.
}

bool PendingRequests::HasPending() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Pending.empty();
}

void PendingRequests::FailInFlight(const char* reason) {
    std::vector<QelRef<Trel::ISearchFutureCompletor>> inFlight;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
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

void PendingRequests::FailEverything(const char* reason) {
    FailEverything(reason, QByteArray());
}

void PendingRequests::RefuseFromNowOn(const QByteArray& reason) {
    FailEverything(reason.constData(), reason);
}

void PendingRequests::FailEverything(const char* reason, const QByteArray& refusal) {
    std::deque<ClientMessage> queued;
    PendingMap pending;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        queued = TakeWholeQueue();
        pending.swap(m_Pending);
        if (!refusal.isEmpty()) {
            m_Refusal = refusal;
        }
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

// --- the initialisation and stop futures --------------------------------------------------------

QelRef<Trel::ISearchFuture> PendingRequests::InitFuture() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_InitFuture;
}

QelRef<Trel::ISearchFuture> PendingRequests::TakeInitFuture() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::move(m_InitFuture);
}

QelRef<Trel::ISearchFuture> PendingRequests::TakeStopFuture() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::move(m_StopFuture);
}

} // namespace TrelImpl
