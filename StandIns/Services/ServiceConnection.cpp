#include "StandIns/Services/ServiceConnection.h"

#include "StandIns/Services/FrameFormat.h"
#include "StandIns/Services/IndexResponder.h"
#include "StandIns/Services/ReplyDocument.h"
#include "StandIns/Services/ScriptPlan.h"
#include "StandIns/Services/ServiceRecorder.h"
#include "StandIns/Services/SocketClosing.h"

#include <QElapsedTimer>
#include <QLocalSocket>

namespace TrelService {

namespace {

// Result pages wait while this much is still unsent, which bounds the memory of a large
// result and leaves the reading of "Cancel" requests a turn between pages.
constexpr qint64 kStreamHighWaterBytes = qint64{256} * 1024;
constexpr int kDefaultPauseMs = 20;
// How long a connection being closed may take to send what was written to it.
constexpr int kCloseFlushMs = 2000;

QString WithId(const QString& text, qint32 id) {
    QString replaced = text;
    return replaced.replace(QLatin1String("{id}"), QString::number(id));
}

QString MessageIdText(const QJsonObject& step, qint32 id) {
    const QJsonValue value = step.value(QStringLiteral("messageId"));
    if (value.isString()) {
        return value.toString();
    }
    return QString::number(value.isUndefined() ? id : value.toInt());
}

qint32 FrameId(const QJsonObject& step, qint32 id) {
    return step.value(QStringLiteral("frameId")).toInt(id);
}

QByteArray FrameOfStep(const QJsonObject& step, qint32 id) {
    if (step.contains(QStringLiteral("reply"))) {
        const QByteArray document =
            ReplyDocument(MessageIdText(step, id), step.value(QStringLiteral("reply")).toString(),
                          WithId(step.value(QStringLiteral("body")).toString(), id).toUtf8());
        return EncodeFrame(FrameId(step, id), document);
    }
    if (step.contains(QStringLiteral("document"))) {
        const QByteArray document =
            WithId(step.value(QStringLiteral("document")).toString(), id).toUtf8();
        return EncodeFrame(FrameId(step, id), document);
    }
    if (step.contains(QStringLiteral("rawHeader"))) {
        const QJsonObject header = step.value(QStringLiteral("rawHeader")).toObject();
        QByteArray bytes;
        AppendFrameHeader(bytes, header.value(QStringLiteral("id")).toInt(id),
                          header.value(QStringLiteral("length")).toInt());
        bytes.append(WithId(step.value(QStringLiteral("then")).toString(), id).toUtf8());
        return bytes;
    }
    return QByteArray::fromBase64(step.value(QStringLiteral("raw")).toString().toLatin1());
}

QList<QByteArray> CutIntoPieces(const QByteArray& bytes, const QJsonArray& sizes) {
    QList<QByteArray> pieces;
    int offset = 0;
    for (const QJsonValue& size : sizes) {
        const int length = qBound(0, size.toInt(), bytes.size() - offset);
        if (length > 0) {
            pieces.append(bytes.mid(offset, length));
            offset += length;
        }
    }
    if (offset < bytes.size()) {
        pieces.append(bytes.mid(offset));
    }
    return pieces;
}

} // namespace

ServiceConnection::ServiceConnection(QLocalSocket* socket, const ServiceParts& parts,
                                     QObject* parent)
    : QObject(parent), m_Socket(socket), m_Parts(parts) {
    m_Socket->setParent(this);
    m_StepTimer.setSingleShot(true);
    m_PumpTimer.setSingleShot(true);
    connect(m_Socket, &QLocalSocket::readyRead, this, &ServiceConnection::ReadRequests);
    connect(m_Socket, &QLocalSocket::bytesWritten, this, &ServiceConnection::SchedulePump);
    connect(&m_StepTimer, &QTimer::timeout, this, &ServiceConnection::TimerFired);
    connect(&m_PumpTimer, &QTimer::timeout, this, &ServiceConnection::Pump);
}

void ServiceConnection::Start() {
    if (m_Parts.script) {
        EnqueueSteps(0, m_Parts.script->OnConnect());
    }
    RunQueue();
    ReadRequests();
}

void ServiceConnection::FlushBeforeExit(int timeoutMs) {
    FlushJoined();
    QElapsedTimer elapsed;
    elapsed.start();
    while (m_Socket->bytesToWrite() > 0 && elapsed.elapsed() < timeoutMs &&
           m_Socket->waitForBytesWritten(int(timeoutMs - elapsed.elapsed()))) {
    }
}

void ServiceConnection::ReadRequests() {
    if (m_Closed) {
        return;
    }
    m_Reader.Append(m_Socket->readAll());
    ReceivedFrame frame;
    for (;;) {
        const FrameReader::Status status = m_Reader.Next(&frame);
        if (status == FrameReader::Status::Incomplete) {
            return;
        }
        if (status == FrameReader::Status::Broken) {
            m_Parts.recorder->RecordBrokenHeader(m_Reader.BrokenId(), m_Reader.BrokenLength());
            Close();
            return;
        }
        HandleFrame(frame);
        if (m_Closed) {
            return;
        }
    }
}

void ServiceConnection::HandleFrame(const ReceivedFrame& frame) {
    m_Parts.recorder->RecordFrame(frame.id, frame.length, frame.document);
    const RequestDocument request = RequestDocument::Parse(frame.document);
    // The index answers both without a script and as a script's fallback; the script's own
    // steps are asked for in between, so the two cannot be one condition.
    if (!m_Parts.script) { // NOLINT(bugprone-branch-clone)
        EnqueueIndexAnswer(frame.id, request);
    } else if (const std::optional<QJsonArray> steps =
                   m_Parts.script->TakeSteps(request.Action())) {
        EnqueueSteps(frame.id, *steps);
    } else if (m_Parts.script->Fallback() == ScriptPlan::Otherwise::Index) {
        EnqueueIndexAnswer(frame.id, request);
    } else if (m_Parts.script->Fallback() == ScriptPlan::Otherwise::Complete) {
        EnqueueSteps(frame.id,
                     {QJsonObject{{QStringLiteral("reply"), QStringLiteral("ActionCompleted")}}});
    }
    RunQueue();
}

void ServiceConnection::EnqueueSteps(qint32 id, const QJsonArray& steps) {
    for (int i = 0; i < steps.size(); ++i) {
        WorkItem item;
        item.id = id;
        item.step = steps.at(i).toObject();
        item.lastOfRequest = i == steps.size() - 1;
        m_Work.append(item);
    }
}

void ServiceConnection::EnqueueIndexAnswer(qint32 id, const RequestDocument& request) {
    WorkItem item;
    item.id = id;
    item.request = request;
    item.lastOfRequest = true;
    m_Work.append(item);
}

void ServiceConnection::RunQueue() {
    while (!m_Waiting && !m_Closed && !m_Work.isEmpty()) {
        const WorkItem item = m_Work.takeFirst();
        RunItem(item);
        // Frames are joined only within one request's steps.
        if (item.lastOfRequest) {
            FlushJoined();
        }
    }
}

void ServiceConnection::RunItem(const WorkItem& item) {
    if (item.request) {
        AnswerFromIndex(item.id, *item.request);
        return;
    }
    const QJsonObject& step = item.step;
    if (step.contains(QStringLiteral("delayMs"))) {
        FlushJoined();
        WaitFor(step.value(QStringLiteral("delayMs")).toInt());
    } else if (step.contains(QStringLiteral("close"))) {
        FlushJoined();
        Close();
    } else if (step.contains(QStringLiteral("exit"))) {
        FlushJoined();
        m_Work.clear();
        Q_EMIT exitRequested(step.value(QStringLiteral("exit")).toInt());
    } else {
        WriteFrameStep(FrameOfStep(step, item.id), step);
    }
}

void ServiceConnection::AnswerFromIndex(qint32 id, const RequestDocument& request) {
    IndexAnswer answer = m_Parts.responder->Answer(id, request, m_Project);
    if (answer.cancelsStream) {
        StopStream(id);
    }
    for (const QByteArray& document : answer.documents) {
        WriteNow(EncodeFrame(id, document));
    }
    if (!answer.stream) {
        return;
    }
    // The first page goes out at once, so a result of one page keeps the order of the requests.
    QueryStream& stream = *answer.stream;
    WriteNow(EncodeFrame(id, stream.NextPage()));
    if (!stream.Finished()) {
        m_Streams.append(stream);
        SchedulePump();
    }
}

void ServiceConnection::WriteFrameStep(const QByteArray& frame, const QJsonObject& step) {
    m_Joined.append(frame);
    if (step.contains(QStringLiteral("split"))) {
        m_JoinedOptions = step;
    }
    if (step.value(QStringLiteral("joinNext")).toBool()) {
        return;
    }
    FlushJoined();
}

void ServiceConnection::FlushJoined() {
    if (m_Joined.isEmpty()) {
        return;
    }
    const QByteArray bytes = m_Joined;
    const QJsonObject options = m_JoinedOptions;
    m_Joined.clear();
    m_JoinedOptions = {};
    WriteInPieces(bytes, options);
}

void ServiceConnection::WriteInPieces(const QByteArray& bytes, const QJsonObject& options) {
    QList<QByteArray> pieces =
        CutIntoPieces(bytes, options.value(QStringLiteral("split")).toArray());
    if (pieces.isEmpty()) {
        return;
    }
    WriteNow(pieces.takeFirst());
    if (pieces.isEmpty()) {
        return;
    }
    m_Pieces = pieces;
    m_PauseMs = options.value(QStringLiteral("pauseMs")).toInt(kDefaultPauseMs);
    WaitFor(m_PauseMs);
}

// Each frame gets its own write to the kernel, so frames that were not joined are not merged
// by the socket's buffer either.
void ServiceConnection::WriteNow(const QByteArray& bytes) {
    if (m_Closed) {
        return;
    }
    m_Socket->write(bytes);
    m_Socket->flush();
}

void ServiceConnection::WaitFor(int ms) {
    m_Waiting = true;
    m_StepTimer.start(qMax(0, ms));
}

void ServiceConnection::TimerFired() {
    if (!m_Pieces.isEmpty()) {
        WriteNow(m_Pieces.takeFirst());
        if (!m_Pieces.isEmpty()) {
            m_StepTimer.start(m_PauseMs);
            return;
        }
    }
    m_Waiting = false;
    RunQueue();
    SchedulePump();
}

// Pending output still goes out before the socket closes.
void ServiceConnection::Close() {
    if (m_Closed) {
        return;
    }
    m_Closed = true;
    m_Work.clear();
    m_Streams.clear();
    m_Pieces.clear();
    m_StepTimer.stop();
    m_PumpTimer.stop();
    CloseWhenWritten(*m_Socket, kCloseFlushMs);
}

// Pages never go out in the middle of a split write, which would corrupt its frame.
void ServiceConnection::SchedulePump() {
    if (!m_Streams.isEmpty() && m_Pieces.isEmpty() && !m_PumpTimer.isActive()) {
        m_PumpTimer.start(0);
    }
}

// One page per turn of the event loop, taking the streams in turn.
void ServiceConnection::Pump() {
    if (m_Closed || m_Streams.isEmpty() || !m_Pieces.isEmpty()) {
        return;
    }
    if (m_Socket->bytesToWrite() > kStreamHighWaterBytes) {
        return; // bytesWritten schedules the next page
    }
    QueryStream stream = m_Streams.takeFirst();
    WriteNow(EncodeFrame(stream.Id(), stream.NextPage()));
    if (!stream.Finished()) {
        m_Streams.append(stream);
    }
    SchedulePump();
}

void ServiceConnection::StopStream(qint32 id) {
    for (int i = 0; i < m_Streams.size(); ++i) {
        if (m_Streams.at(i).Id() == id) {
            m_Streams.removeAt(i);
            return;
        }
    }
}

} // namespace TrelService
