/*
 * Speaks the services' framing over a local socket: an eight-byte header of two big-endian 32-bit
 * numbers, the id and the document's length, then the document. Received bytes are gathered in one
 * buffer, from whose front whole frames or raw counts are cut, so the reading methods can be mixed
 * without losing data. Waiting blocks on the socket itself and needs no event loop.
 */
#include "tests/Services/FrameClient.h"

#include <QDeadlineTimer>
#include <QXmlStreamReader>
#include <QtEndian>

namespace {

constexpr int kHeaderBytes = 8;

QString FirstElementText(const QByteArray& document, const QString& element,
                         const QString& attribute) {
    // Broken XML also ends the loop, as the reader is at its end after an error. The result is
    // then empty, just as for a missing element or attribute.
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element) {
            return attribute.isEmpty() ? reader.readElementText()
                                       : reader.attributes().value(attribute).toString();
        }
    }
    return {};
}

} // namespace

bool FrameClient::Connect(const QString& serverPath) {
    m_Socket.connectToServer(serverPath);
    return m_Socket.waitForConnected(kTimeoutMs);
}

void FrameClient::Send(qint32 id, const QByteArray& document) {
    char header[kHeaderBytes];
    qToBigEndian<qint32>(id, header);
    qToBigEndian<qint32>(document.size(), header + 4);
    SendRaw(QByteArray(header, kHeaderBytes) + document);
}

void FrameClient::SendRaw(const QByteArray& bytes) {
    m_Socket.write(bytes);
    m_Socket.waitForBytesWritten(kTimeoutMs);
}

std::optional<ReplyFrame> FrameClient::TakeBufferedFrame() {
    if (m_Buffer.size() < kHeaderBytes) {
        return std::nullopt;
    }
    ReplyFrame frame;
    frame.id = qFromBigEndian<qint32>(m_Buffer.constData());
    frame.length = qFromBigEndian<qint32>(m_Buffer.constData() + 4);
    // An incomplete frame stays in the buffer untouched for the next try. Subtracting the header
    // size, rather than adding it to the length, cannot overflow on a huge length.
    if (frame.length < 0 || m_Buffer.size() - kHeaderBytes < frame.length) {
        return std::nullopt;
    }
    frame.document = m_Buffer.mid(kHeaderBytes, frame.length);
    m_Buffer.remove(0, kHeaderBytes + frame.length);
    return frame;
}

std::optional<ReplyFrame> FrameClient::ReadFrame(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_Buffer.append(m_Socket.readAll());
        if (std::optional<ReplyFrame> frame = TakeBufferedFrame()) {
            return frame;
        }
        if (deadline.hasExpired() || m_Socket.state() != QLocalSocket::ConnectedState ||
            !m_Socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // Bytes that arrived just before the connection closed may still complete a frame, so
            // the buffer gets one last try.
            m_Buffer.append(m_Socket.readAll());
            return TakeBufferedFrame();
        }
    }
}

QByteArray FrameClient::ReadChunk(int timeoutMs) {
    // Looks at the socket only: bytes already moved to the buffer are neither waited on nor
    // returned again.
    if (m_Socket.bytesAvailable() == 0) {
        m_Socket.waitForReadyRead(timeoutMs);
    }
    const QByteArray chunk = m_Socket.readAll();
    m_Buffer.append(chunk);
    return chunk;
}

QByteArray FrameClient::ReadExactly(int count, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    m_Buffer.append(m_Socket.readAll());
    while (m_Buffer.size() < count && !deadline.hasExpired() &&
           m_Socket.waitForReadyRead(int(deadline.remainingTime()))) {
        m_Buffer.append(m_Socket.readAll());
    }
    const QByteArray bytes = m_Buffer.left(count);
    m_Buffer.remove(0, bytes.size());
    return bytes;
}

bool FrameClient::WaitClosed(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (m_Socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        // False means a timeout or a disconnection; the state checked at the end tells which.
        if (!m_Socket.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        m_Buffer.append(m_Socket.readAll());
    }
    return m_Socket.state() != QLocalSocket::ConnectedState;
}

QByteArray RequestXml(qint32 id, const QString& action, const QString& payload) {
    const QString root =
        QStringLiteral("<ZentSearchMessage MessageID=\"%1\" Action=\"%2\"").arg(id).arg(action);
    // The payload is inserted as it is, so callers must escape any text in it.
    const QString body = payload.isEmpty() ? QStringLiteral("/>")
                                           : QStringLiteral(">%1</ZentSearchMessage>").arg(payload);
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + (root + body).toUtf8();
}

QString ReplyAction(const QByteArray& document) {
    return FirstElementText(document, QStringLiteral("Result"), QStringLiteral("Action"));
}

QString ErrorText(const QByteArray& document) {
    return FirstElementText(document, QStringLiteral("ErrorDescription"), {});
}
