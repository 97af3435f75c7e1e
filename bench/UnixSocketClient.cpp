/*
 * Sends length-prefixed frames over a blocking socket and cuts the byte stream that comes back
 * into frames again. Connect has to succeed before Send or ReadFrame is of use. One read may bring
 * part of a frame or several frames, so ReadFrame works from m_Buffer and calls Fill only while
 * the bytes between m_Start and m_End do not suffice.
 */
#include "bench/UnixSocketClient.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kReadBytes = 256 * 1024;

} // namespace

UnixSocketClient::~UnixSocketClient() {
    if (m_Socket >= 0) {
        close(m_Socket);
    }
}

bool UnixSocketClient::Connect(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // A name as long as sun_path is refused, so at least one byte of the zeroed address stays
    // behind it as terminator.
    if (name.size() >= static_cast<int>(sizeof address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    m_Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_Socket >= 0 &&
           connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UnixSocketClient::Send(const QByteArray& document) {
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<qint32>(m_NextId++, frame.data());
    // The length counts the document alone: 300 bytes go out as a 308-byte frame.
    qToBigEndian<qint32>(document.size(), frame.data() + 4);
    frame.append(document);
    return WriteAll(frame.constData(), static_cast<size_t>(frame.size()));
}

bool UnixSocketClient::WriteAll(const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(m_Socket, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool UnixSocketClient::ReadFrame(QByteArray* document, Clock::time_point* firstByte) {
    while (Unread() < kHeaderBytes) {
        if (!Fill(firstByte)) {
            return false;
        }
    }
    const int32_t length = qFromBigEndian<qint32>(m_Buffer.data() + m_Start + 4);
    if (length < 0) {
        return false;
    }
    while (Unread() - kHeaderBytes < static_cast<size_t>(length)) {
        if (!Fill(nullptr)) {
            return false;
        }
    }
    if (document) {
        *document = QByteArray(m_Buffer.data() + m_Start + kHeaderBytes, length);
    }
    // Moves past this frame only: with 150 bytes buffered and a length of 100, m_Start goes up by
    // 108 and 42 bytes are left for the next call.
    m_Start += kHeaderBytes + static_cast<size_t>(length);
    return true;
}

// Reads what the socket has (at least one byte), after dropping what was already taken.
bool UnixSocketClient::Fill(Clock::time_point* firstByte) {
    if (m_Start > 0) {
        // Copying forwards suits the overlap, as the target lies before the source.
        std::copy(m_Buffer.begin() + static_cast<std::ptrdiff_t>(m_Start),
                  m_Buffer.begin() + static_cast<std::ptrdiff_t>(m_End), m_Buffer.begin());
        m_End -= m_Start;
        m_Start = 0;
    }
    if (m_Buffer.size() < m_End + kReadBytes) {
        m_Buffer.resize(m_End + kReadBytes);
    }
    ssize_t count = -1;
    do {
        count = read(m_Socket, m_Buffer.data() + m_End, kReadBytes);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
        return false;
    }
    // Bytes already buffered mean the frame has begun, so a second read for the same header does
    // not overwrite the time.
    if (firstByte && m_End == 0) {
        *firstByte = Clock::now();
    }
    m_End += static_cast<size_t>(count);
    return true;
}
