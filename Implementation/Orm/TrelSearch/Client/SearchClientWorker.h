#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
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

class QTimer;
class TrelAppLauncher;

namespace TrelImpl {

class SearchClientLink;

// Does all socket work for one search client, on a thread of its own: launches the indexer
// service, connects to it, writes queued requests as frames, reads replies and completes their
// futures.
//
// Threads: the constructor, the setters, EnqueueMessage, WakeThread and RequestStop run on
// host threads; everything else, and every use of m_Socket, m_Launcher and the reading state,
// runs on the worker thread. m_QueueMutex guards m_Queue, m_Pending and m_StopFuture and is
// never held across a socket write or a reply's parsing.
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

    void ProcessMessage(ClientMessage& message);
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
    void CompleteInitAtConnection(Trel::ISearchFuture* initFuture);
    void ResendPropsThenSend();
    void DropConnection();
    void ScheduleRelaunch();
    void RelaunchNow();
    void FailUnsettledInit();
    void CompleteStopFuture();
    QTimer* MakeTimer(void (SearchClientWorker::*handler)());

    // Reply intake.
    bool StartFrame();
    void ContinueFrame();
    void ResetReading();
    void ProcessReplyFor(Trel::ISearchFutureCompletor* completor, int32_t requestId,
                         const QByteArray& replyContent);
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
    // A standard mutex, as the thread sanitizer sees its ordering (QMutex locks inside Qt).
    std::mutex m_QueueMutex;
    std::shared_ptr<SearchClientLink> m_Client;
    // Written only by the worker thread, under m_QueueMutex, as RequestStop reads it.
    QelRef<Trel::ISearchFuture> m_InitFuture;
    QelRef<Trel::ISearchFuture> m_StopFuture;                          // guarded by m_QueueMutex
    std::deque<ClientMessage> m_Queue;                                 // guarded by m_QueueMutex
    std::map<int32_t, QelRef<Trel::ISearchFutureCompletor>> m_Pending; // guarded by m_QueueMutex
    bool m_Connected = false;
    bool m_Launched = false;
    int32_t m_CurrentMessageId = -1;
    int32_t m_CurrentMessageLength = -1;
    int32_t m_CurrentRemainingBytes = 0;
    QByteArray m_CurrentMessage;
    bool m_Reading = false;

    // Worker-thread state beyond the fields above.
    std::atomic<bool> m_WakePending{false}; // a WorkToDo is on its way; any thread
    bool m_Resending = false;               // resendProps runs; DoWork must not run inside it
    bool m_InitSettled = false; // the launch already completed the initialisation future
    QTimer* m_ConnectRetryTimer = nullptr;
    QTimer* m_RelaunchTimer = nullptr;
    QTimer* m_CheckTimer = nullptr;
    std::array<QMetaObject::Connection, 10> m_Connections;
};

} // namespace TrelImpl
