#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"
#include "Implementation/Orm/TrelSearch/Client/ReplyDispatcher.h"
#include "Implementation/Orm/TrelSearch/Client/ReplyFramer.h"
#include "Implementation/Orm/TrelSearch/Client/ServiceSupervisor.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class QTimer;

namespace TrelImpl {

class SearchClientLink;

// Does all socket work for one search client, on a thread of its own: it owns the connection to
// the indexer service and joins the pieces that do the rest, each testable on its own:
// PendingRequests (the queue and the requests waiting for replies), ServiceSupervisor (launch,
// command line, timers and relaunch rules), ReplyFramer (bytes into frames) and ReplyDispatcher
// (frames into outcomes).
//
// Threads: the constructor, the setters, EnqueueMessage, WakeThread and RequestStop run on
// host threads; everything else, and every use of m_Socket, the supervisor and the framer, runs
// on the worker thread. The pending requests guard themselves; no lock of theirs is held across
// a socket write or a reply's parsing.
//
// The signals and slots keep their meta-object order (hosts and tools look them up by index).
class SearchClientWorker : public QObject {
    Q_OBJECT
public:
    SearchClientWorker(std::shared_ptr<SearchClientLink> link, Trel::ISearchFuture* initFuture,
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

    // Only the thread's start and end, and the wake-up, are called from outside.
public Q_SLOTS:
    void threadStarted();
    void threadFinished();

private Q_SLOTS:
    void readData();

public Q_SLOTS:
    void WakeThread();

private Q_SLOTS:
    void DoWork();
    void slotConnectToServer();
    void slotConnect();
    void slotDisconnect();
    void slotSocketError(QLocalSocket::LocalSocketError socketError);
    void slotProcessReply(uint requestId, QByteArray replyContent);
    void slotAppRelaunch();
    void slotAppLaunched();
    void slotCheckSocket();

    // Ends the slots section for moc, to which Q_SLOTS is a word and not an empty macro.
private: // NOLINT(readability-redundant-access-specifiers)
    // The connections of threadStarted, undone in threadFinished.
    struct Connections {
        QMetaObject::Connection readyRead;
        QMetaObject::Connection workToDo;
        QMetaObject::Connection connectToServer;
        QMetaObject::Connection connected;
        QMetaObject::Connection disconnected;
        QMetaObject::Connection socketError;
        QMetaObject::Connection processReply;
        QMetaObject::Connection appRelaunch;
        QMetaObject::Connection appLaunched;
        QMetaObject::Connection checkSocket;
    };

    void MakeConnections();
    void UndoConnections();
    void EndSupervision();

    // Sending.
    bool CanWrite() const;
    void SendQueued();
    // Writes a batch taken from the queue; false when the connection went meanwhile (what is
    // left of the batch is then given back).
    bool SendBatch(std::deque<ClientMessage>& batch);
    // Stores what the socket still holds unwritten.
    void NoteUnwrittenBytes();

    // Launch and supervision.
    // True when the new connection's server runs as our own user; any other is dropped before
    // a byte is written or read, and connected to again later as if no server were found.
    bool AcceptPeer();
    void CompleteInitAtConnection(Trel::ISearchFuture* initFuture);
    void ResendPropsThenSend();
    void DropConnection();
    void RelaunchNow();
    void GiveUpWaitingForStarts();
    void FailQueuedWhileStartsFail();
    // The first launch failed for good: settles the initialisation and every request with why.
    void FailStart(Trel::ISearchFutureCompletor* initCompletor, const char* failure);
    void FailUnsettledInit();
    void CompleteStopFuture();

    // Reply intake.
    bool StartFrame();
    void ContinueFrame();
    void ResetReading();
    void WatchForStall();
    void FrameStalled();

    std::shared_ptr<SearchClientLink> m_Link;
    int32_t m_IndexerKind = 0; // read once, at the thread's start: a client's kind never changes
    PendingRequests m_Requests;
    ServiceSupervisor m_Supervisor;
    ReplyDispatcher m_Dispatcher;
    QLocalSocket* m_Socket = nullptr;
    bool m_Connected = false;
    bool m_Launched = false;
    ReplyFramer m_Framer; // the reply frame being read
    bool m_Reading = false;
    QTimer* m_FrameStallTimer = nullptr; // made at the first frame that has to wait for bytes
    Connections m_Connections;

    // Worker-thread state beyond the fields above.
    std::atomic<bool> m_WakePending{false}; // a WorkToDo is on its way; any thread
    bool m_Resending = false;               // resendProps runs; DoWork must not run inside it
    bool m_InitSettled = false; // the launch already completed the initialisation future
    std::string m_RefusedPeer;  // the last server user refused, so a squatter is named once
};

} // namespace TrelImpl
