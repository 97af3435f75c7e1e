#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <QtGlobal>

#include <optional>

struct ReplyFrame {
    qint32 id = 0;
    qint32 length = 0;
    QByteArray document;
};

// A test's end of one connection to a service: writes frames and reads them back, waiting
// with a deadline, never with a sleep.
class FrameClient {
public:
    static constexpr int kTimeoutMs = 20000;

    bool Connect(const QString& serverPath);
    void Send(qint32 id, const QByteArray& document);
    void SendRaw(const QByteArray& bytes);
    // The next whole frame; nullopt when none came in time or the connection closed.
    std::optional<ReplyFrame> ReadFrame(int timeoutMs = kTimeoutMs);
    // The bytes that one read brings (waiting for them if none are there); they stay
    // buffered for ReadFrame.
    QByteArray ReadChunk(int timeoutMs = kTimeoutMs);
    // The next count bytes as they came, not cut into frames; fewer when time ran out.
    QByteArray ReadExactly(int count, int timeoutMs = kTimeoutMs);
    // True once the service has closed the connection.
    bool WaitClosed(int timeoutMs = kTimeoutMs);
    QLocalSocket& Socket() { return m_Socket; }

private:
    std::optional<ReplyFrame> TakeBufferedFrame();

    QLocalSocket m_Socket;
    QByteArray m_Buffer;
};

// "<?xml ...?><ZentSearchMessage MessageID=id Action=action>payload</ZentSearchMessage>"
QByteArray RequestXml(qint32 id, const QString& action, const QString& payload = {});
// The "Action" of a reply's "Result".
QString ReplyAction(const QByteArray& document);
// The text of a reply's "ErrorDescription".
QString ErrorText(const QByteArray& document);
