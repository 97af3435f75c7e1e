#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Implementation/Orm/TrelSearch/Client/ReplyFramer.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QTimer;
class TrelAppLauncher;

namespace TrelImpl {

class ReplyReader;
class SearchClientLink;

// Does all socket work for one search client, on a thread of its own: launches the indexer
// service, connects to it, writes queued requests as frames, reads replies and completes their
// futures.
//
// Threads: the constructor, the setters, EnqueueMessage, WakeThread and RequestStop run on
// host threads; everything else, and every use of m_Socket, m_Launcher and the reading state,
// runs on the worker thread. m_QueueMutex guards m_Queue, m_Pending and m_StopFuture and is
// never held across a socket write or a reply's parsing.
//
// Bounded holding: what a client holds for its service (the queued documents, each with an
// allowance for its bookkeeping, plus what the socket has not yet handed to the service) stays
// within m_MaxWaitingBytes. A host request beyond it completes at once with 0x80000008 ("Too many
// requests waiting..."); the worker's own re-sent settings are never refused.
class SearchClientWorker : public QObject {
    Q_OBJECT
public:
    SearchClientWorker(std::shared_ptr<SearchClientLink> client, Trel::ISearchFuture* initFuture,
                       QObject* parent);
    ~SearchClientWorker() override;

    // Called by the client on its own thread before the worker's thread starts.
    void SetLogDirectory(const QString& directory);
    void SetLanguages(const QString& languages);
    void SetExtraArguments(const QStringList& arguments);
    // Takes the three values only while no user is set.
    void SetCredentials(const QString& user, const QString& password, const QString& key);

    // Writes one frame; false when the connection cannot take it.
    bool ProcessMessage(ClientMessage& message);
    void EnqueueMessage(const ClientMessage& message);
    void RequestStop(Trel::ISearchFuture* stopFuture);
    bool IsStopRequested(Trel::ISearchFuture** out = nullptr);
    void LaunchServer(Trel::ISearchFuture* initFuture);

Q_SIGNALS:
    void WorkToDo();
    void signalProcessReply(uint requestId, QByteArray replyContent);
    void signalConnectToServer();
    void signalCheckSocket();

public Q_SLOTS:
    void threadStarted();
    void threadFinished();
    void readData();
    void WakeThread();
    void DoWork();
    void slotConnectToServer();
    void slotConnect();
    void slotDisconnect();
    void slotSocketError(QLocalSocket::LocalSocketError socketError);
    void slotProcessReply(uint requestId, QByteArray replyContent);
    void slotAppRelaunch();
    void slotAppLaunched();
    void slotCheckSocket();

private:
    // Sending.
    bool CanWrite() const;
    // Moves every queued message into `batch` under one lock; false when none was queued.
    bool TakeQueued(std::deque<ClientMessage>& batch);
    void SendQueued();
    // Puts messages taken but not sent back in front of the queue, or fails them as a stop
    // fails queued requests when one came while they were out of it.
    void ReturnUnsent(std::deque<ClientMessage>& unsent);
    void FailStopped(const ClientMessage& message);
    void CompleteCancelledBeforeSend(const ClientMessage& message);
    // A request under an id already waited on is done once written (or failed if it was not).
    void SettleSharedId(const ClientMessage& message, bool written);
    // Room for `cost` more bytes; m_QueueMutex held.
    bool HasRoomFor(qint64 cost) const;
    // Takes the whole queue out, with its bytes; m_QueueMutex held.
    std::deque<ClientMessage> TakeWholeQueue();
    // Stores what the socket still holds unwritten; worker thread.
    void NoteUnwrittenBytes();
    // Removes the pending entry of `id` if it belongs to `completor` (a duplicate id keeps
    // the first request's entry).
    void ForgetPending(int32_t id, Trel::ISearchFutureCompletor* completor);
    // Completes every request that waits for a reply and is no longer queued.
    void FailInFlight(const char* reason);
    // Completes everything still queued or waiting for a reply.
    void FailEverything(const char* reason);

    // Thread end.
    void UndoConnections();
    void EndSupervision();

    // Launch and supervision.
    QStringList ServiceArguments(int32_t kind) const;
    QelRef<Trel::ISearchFuture> TakeInitFuture();
    // True when the new connection's server runs as our own user; any other is dropped before
    // a byte is written or read, and connected to again later as if no server were found.
    bool AcceptPeer();
    void CompleteInitAtConnection(Trel::ISearchFuture* initFuture);
    void ResendPropsThenSend();
    void DropConnection();
    void ScheduleRelaunch();
    void RelaunchNow();
    void StartProcessAgain();
    // Our service process has ended: counts a start that failed, or marks a relaunch at once.
    void NoteProcessEnd();
    void CountFailedStart();
    void GiveUpWaitingForStarts();
    void FailQueuedWhileStartsFail();
    void EndFailedStarts();
    void FailUnsettledInit();
    void CompleteStopFuture();
    QTimer* MakeTimer(void (SearchClientWorker::*handler)());

    // Reply intake.
    bool StartFrame();
    void ContinueFrame();
    void ResetReading();
    void WatchForStall();
    void FrameStalled();
    void ProcessReplyFor(Trel::ISearchFutureCompletor* completor, int32_t requestId,
                         const QByteArray& replyContent);
    void StoreErrorReply(ReplyReader& reply, Trel::ISearchFutureCompletor* completor);
    // Gives a final or partial result to the future; true when the reply was refused as
    // unreadable (the future then holds the error).
    bool HandOverResult(ReplyReader& reply, Trel::ISearchFutureCompletor* completor,
                        const QByteArray& replyContent);
    // Reads the rest of the reply; one that cannot be read whole fails the future (true).
    bool StoreIfUnreadable(ReplyReader& reply, Trel::ISearchFutureCompletor* completor);
    void CloseIfUnreadable(ReplyReader& reply, Trel::ISearchFutureCompletor* completor,
                           int32_t requestId);
    void CloseCancelled(Trel::ISearchFuture* future, Trel::ISearchFutureCompletor* completor,
                        int32_t requestId, const QByteArray& replyContent);

    QString m_LogDirectory;
    QString m_Languages;
    QString m_User;
    QString m_Password;
    QString m_Key;
    QStringList m_ExtraArguments;
    TrelAppLauncher* m_Launcher = nullptr;
    QLocalSocket* m_Socket = nullptr;
    QString m_ServerName;
    QElapsedTimer m_LaunchTimer;
    // Worker thread only: the life of the service process we started last (invalid once it has
    // ended), and the starts that failed in a row since the last connection.
    QElapsedTimer m_ProcessTimer;
    int m_FailedStarts = 0;
    bool m_StartsExhausted = false; // requests fail at once until a connection comes up
    bool m_RelaunchAtOnce = false;  // the process ended after a long run
    // A standard mutex, as the thread sanitizer sees its ordering (QMutex locks inside Qt).
    std::mutex m_QueueMutex;
    std::shared_ptr<SearchClientLink> m_Client;
    // Written only by the worker thread, under m_QueueMutex, as RequestStop reads it.
    QelRef<Trel::ISearchFuture> m_InitFuture;
    QelRef<Trel::ISearchFuture> m_StopFuture;                          // guarded by m_QueueMutex
    std::deque<ClientMessage> m_Queue;                                 // guarded by m_QueueMutex
    std::map<int32_t, QelRef<Trel::ISearchFutureCompletor>> m_Pending; // guarded by m_QueueMutex
    // Added to under m_QueueMutex (where the bound is tested), taken from by the worker as
    // queued requests leave; what is taken only makes room, so the test stays sound.
    std::atomic<qint64> m_QueuedBytes{0};
    // The socket's bytesToWrite, stored by the worker thread after each write and flush.
    std::atomic<qint64> m_UnwrittenBytes{0};
    const qint64 m_MaxWaitingBytes;
    bool m_Connected = false;
    bool m_Launched = false;
    ReplyFramer m_Framer; // the reply frame being read
    bool m_Reading = false;
    QTimer* m_FrameStallTimer = nullptr; // made at the first frame that has to wait for bytes

    // Worker-thread state beyond the fields above.
    std::atomic<bool> m_WakePending{false}; // a WorkToDo is on its way; any thread
    bool m_Resending = false;               // resendProps runs; DoWork must not run inside it
    bool m_InitSettled = false; // the launch already completed the initialisation future
    std::string m_RefusedPeer;  // the last server user refused, so a squatter is named once
    QTimer* m_ConnectRetryTimer = nullptr;
    QTimer* m_RelaunchTimer = nullptr;
    QTimer* m_CheckTimer = nullptr;
    std::array<QMetaObject::Connection, 10> m_Connections;
};

} // namespace TrelImpl
