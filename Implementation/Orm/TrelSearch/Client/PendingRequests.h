#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"
#include "Qel/QelRef.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace TrelImpl {

// The requests of one client that the worker has not finished with: the queue of those waiting
// to be written, the map of those waiting for replies (by request id), the initialisation future
// until the first connection settles it, and the stop future. It owns no socket: the worker
// takes batches out to write them and looks replies up here.
//
// Threads: Enqueue, RequestStop and IsStopRequested run on host threads; everything else on the
// worker thread. m_Mutex guards the queue, the map and both futures, and is held only for
// container work: futures are completed after it is let go.
//
// Bounded holding: what a client holds for its service (an allowance for the future and
// pending entry of every request it has not finished with, queued, written or waiting for its
// reply, plus the queued documents and what the socket has not yet handed to the service)
// stays within the bound. A host request beyond it completes at once with kQelFailed ("Too many
// requests waiting..."); the worker's own re-sent settings are never refused.
class PendingRequests {
    // The cache line of the processors the plug-in runs on.
    static constexpr size_t kCacheLineBytes = 64;

public:
    // What a request costs beyond its document until the client is done with it: its future,
    // queue node and pending entry (measured: about 400 bytes for a search).
    static constexpr qint64 kQueuedRequestAllowanceBytes = 512;

    PendingRequests(Trel::ISearchFuture* initFuture, qint64 maxWaitingBytes);
    Q_DISABLE_COPY(PendingRequests)

    // --- any thread ---
    // Queues the message and registers its future under its request id, unless the bound is
    // reached (then the future completes at once with kQelFailed and false is returned). A
    // request under an id that is already waited on is queued all the same and done once
    // written. `ownRequest`: the worker's own re-sent settings, never refused.
    bool Enqueue(const ClientMessage& message, bool ownRequest);
    // Cancels the initialisation, fails every queued request as stopped and keeps the stop
    // future. A null future does nothing.
    void RequestStop(Trel::ISearchFuture* stopFuture);
    // Whether a stop future is set; with `out`, hands it out with a new reference.
    bool IsStopRequested(Trel::ISearchFuture** out = nullptr);
    // RequestStop has run; no lock.
    bool StopRequested() const { return m_StopRequested.load(); }

    // --- worker thread ---
    // Moves every queued message into `batch` under one lock; false when none was queued.
    bool TakeQueued(std::deque<ClientMessage>& batch);
    // Puts messages taken but not sent back in front of the queue, or fails them as a stop
    // fails queued requests when one came while they were out of it.
    void ReturnUnsent(std::deque<ClientMessage>& unsent);
    // A message taken out has gone: written (`written` tells whether whole), or dropped.
    // Settles what is settled at that point (a request under a shared id) and gives back its
    // share of the bound.
    void Sent(const ClientMessage& message, bool written);
    // Completes a request taken out that was cancelled before it was written, with
    // kQelCancelled, and gives back its share of the bound.
    void CompleteCancelledBeforeSend(const ClientMessage& message);
    // The socket's bytes not yet taken by the service, which count against the bound.
    void NoteUnwrittenBytes(qint64 bytes) { m_UnwrittenBytes.store(bytes); }

    // The completor waiting under `id`, or none.
    QelRef<Trel::ISearchFutureCompletor> Find(int32_t id);
    // Removes the entry of `id` if it belongs to `completor` (a duplicate id keeps the first
    // request's entry).
    void Forget(int32_t id, Trel::ISearchFutureCompletor* completor);
    bool HasPending();
    // Completes every request that waits for a reply and is no longer queued.
    void FailInFlight(const char* reason);
    // Completes everything still queued or waiting for a reply.
    void FailEverything(const char* reason);
    // The client can never write a request again (its service could not be started): fails
    // everything queued or waiting with `reason`, and from now on every request at once with
    // it, in the same lock, so none is left waiting in between.
    void RefuseFromNowOn(const QByteArray& reason);

    // The initialisation future, with a reference of its own; none once it is taken.
    QelRef<Trel::ISearchFuture> InitFuture();
    QelRef<Trel::ISearchFuture> TakeInitFuture();
    QelRef<Trel::ISearchFuture> TakeStopFuture();

private:
    bool HasRoomFor(qint64 cost) const; // m_Mutex held
    // Takes the whole queue out, with its bytes; m_Mutex held.
    std::deque<ClientMessage> TakeWholeQueue();
    void FailStopped(const ClientMessage& message);
    // FailEverything; a non-empty `refusal` is kept, in the same lock, for every later request.
    void FailEverything(const char* reason, const QByteArray& refusal);

    std::mutex m_Mutex;
    QelRef<Trel::ISearchFuture> m_InitFuture; // guarded by m_Mutex
    QelRef<Trel::ISearchFuture> m_StopFuture; // guarded by m_Mutex
    std::deque<ClientMessage> m_Queue;        // guarded by m_Mutex
    // A hash map: its entry is a third of an ordered map's node, and every pending request
    // holds one.
    using PendingMap = std::unordered_map<int32_t, QelRef<Trel::ISearchFutureCompletor>>;
    PendingMap m_Pending;                     // guarded by m_Mutex
    std::atomic<bool> m_StopRequested{false}; // set under m_Mutex, read without it
    QByteArray m_Refusal;                     // guarded by m_Mutex; empty while requests are taken
    // Each counter has a cache line of its own, away from m_Mutex: the worker changes them
    // after every write while host threads take the mutex, and neither should make the other's
    // line move between cores.
    // Added to under m_Mutex (where the bound is tested), taken from by the worker as queued
    // requests leave; what is taken only makes room, so the test stays sound.
    alignas(kCacheLineBytes) std::atomic<qint64> m_QueuedBytes{0};
    // The socket's bytesToWrite, stored by the worker thread after each write and flush.
    alignas(kCacheLineBytes) std::atomic<qint64> m_UnwrittenBytes{0};
    const qint64 m_MaxWaitingBytes;
};

} // namespace TrelImpl
