#pragma once

#include "StandIns/Services/FrameReader.h"
#include "StandIns/Services/IndexResponder.h"
#include "StandIns/Services/QueryStream.h"
#include "StandIns/Services/RequestDocument.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class QLocalSocket;

namespace TrelService {

class ScriptPlan;
class ServiceRecorder;

// What every connection of one service shares.
struct ServiceParts {
    ServiceRecorder* recorder = nullptr;
    IndexResponder* responder = nullptr;
    ScriptPlan* script = nullptr; // null outside the scripted mode
};

// One accepted connection in the index or scripted mode: cuts the requests out of the stream,
// answers them from the script or the index, and streams query results as the socket has
// room. Everything runs on the service's one thread; each connection keeps its own reader,
// step queue, streams and project, so connections never wait for or see each other.
class ServiceConnection : public QObject {
    Q_OBJECT
public:
    ServiceConnection(QLocalSocket* socket, const ServiceParts& parts, QObject* parent);

    // Runs the script's "onConnect" steps.
    void Start();
    // The process is about to exit: hands the kernel what is still buffered.
    void FlushBeforeExit(int timeoutMs);

Q_SIGNALS:
    // A script step asked the service to exit with this code.
    void exitRequested(int code);

private:
    // One step of a script, or (with request set) an answer from the index.
    struct WorkItem {
        qint32 id = 0;
        QJsonObject step;
        std::optional<RequestDocument> request;
        bool lastOfRequest = false;
    };

    void ReadRequests();
    void HandleFrame(const ReceivedFrame& frame);
    void EnqueueSteps(qint32 id, const QJsonArray& steps);
    void EnqueueIndexAnswer(qint32 id, const RequestDocument& request);
    void RunQueue();
    void RunItem(const WorkItem& item);
    void AnswerFromIndex(qint32 id, const RequestDocument& request);
    void WriteFrameStep(const QByteArray& frame, const QJsonObject& step);
    void WriteInPieces(const QByteArray& bytes, const QJsonObject& options);
    void FlushJoined();
    void WriteNow(const QByteArray& bytes);
    void WaitFor(int ms);
    void TimerFired();
    void Close();
    void SchedulePump();
    void Pump();
    void StopStream(qint32 id);

    QLocalSocket* m_Socket;
    ServiceParts m_Parts;
    FrameReader m_Reader;
    QList<WorkItem> m_Work;
    bool m_Waiting = false;     // a delay or a split write holds the queue
    QList<QByteArray> m_Pieces; // the rest of a split write
    int m_PauseMs = 0;
    QByteArray m_Joined;         // frames held back by "joinNext"
    QJsonObject m_JoinedOptions; // the "split" of a held-back step, if it had one
    QList<QueryStream> m_Streams;
    ConnectionProject m_Project; // this connection's project root and index
    QTimer m_StepTimer;
    QTimer m_PumpTimer;
    bool m_Closed = false;
};

} // namespace TrelService
