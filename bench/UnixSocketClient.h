#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// The bare transport at its plainest: a blocking AF_UNIX stream socket, frames written and read
// by the calling thread with no event loop and no XML work. One thread at a time.
class UnixSocketClient {
public:
    using Clock = std::chrono::steady_clock;

    UnixSocketClient() = default;
    ~UnixSocketClient();
    Q_DISABLE_COPY(UnixSocketClient)

    bool Connect(const QString& path);
    // Writes one frame under the next id with the prepared document.
    bool Send(const QByteArray& document);
    // Reads one whole reply frame; false when the connection ended. `firstByte`, if given,
    // receives the time the frame's first byte was read.
    bool ReadFrame(QByteArray* document = nullptr, Clock::time_point* firstByte = nullptr);

private:
    bool Fill(Clock::time_point* firstByte);
    bool WriteAll(const char* bytes, size_t count);

    size_t Unread() const { return m_End - m_Start; }

    int m_Socket = -1;
    int32_t m_NextId = 1;
    std::vector<char> m_Buffer;
    size_t m_Start = 0; // first unread byte of m_Buffer
    size_t m_End = 0;   // end of the bytes read into m_Buffer
};
