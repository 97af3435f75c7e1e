#pragma once

#include <QByteArray>

#include <cstdint>

class QIODevice;

namespace TrelImpl {

// Cuts the byte stream of a connection into reply frames: an 8-byte header (message id and
// document length, both big-endian signed 32-bit), then exactly that many document bytes. It
// holds the frame being gathered and nothing else, and takes no more bytes than that frame still
// needs, so the caller keeps whatever follows (in the socket, or in its own buffer) and the
// framer never buffers a second frame.
//
// A header whose length is negative or above the limit breaks the stream: nothing after it can
// be told apart from garbage. The framer then takes no more bytes until it is reset.
//
// Threads: one thread at a time; the worker uses it on its own thread only.
class ReplyFramer {
public:
    struct Frame {
        int32_t id = -1;
        QByteArray document;
    };

    // A reply must fit in one QByteArray; a longer frame means the stream is broken.
    static constexpr int32_t kMaxFrameBytes = 256 * 1024 * 1024;

    explicit ReplyFramer(int32_t maxFrameBytes = kMaxFrameBytes);

    // Takes bytes from the front of `data`, at most as many as the header or the document still
    // needs, and returns how many it took. Takes none while a whole frame waits to be taken or
    // the stream is broken.
    int64_t Feed(const char* data, int64_t size);

    // Reads what `device` has of the current document (at most what it still needs) straight
    // into the document, and returns how many bytes it took; none before the header is whole.
    // The document grows with the bytes that come, never beyond the length its header announced,
    // and no array of the bytes is made on the way.
    int64_t FeedFrom(QIODevice& device);

    // How many bytes the current header or document still needs; 0 while a frame waits to be
    // taken or the stream is broken.
    int64_t Wanted() const;
    // The header is whole and its document is being gathered (or complete).
    bool HasHeader() const { return m_CurrentMessageLength >= 0; }
    // Some byte of a frame has arrived and the frame is not whole yet.
    bool InFrame() const { return !m_Broken && (m_HeaderBytes > 0 || HasHeader()) && !HasFrame(); }
    bool HasFrame() const { return HasHeader() && m_CurrentRemainingBytes == 0; }
    // Hands out the whole frame and starts on the next header.
    Frame TakeFrame();

    bool IsBroken() const { return m_Broken; }
    // The length the breaking header announced.
    int32_t BrokenLength() const { return m_BrokenLength; }

    int32_t CurrentMessageId() const { return m_CurrentMessageId; }
    int32_t CurrentRemainingBytes() const { return m_CurrentRemainingBytes; }

    // Forgets the frame being gathered and a broken stream: the next byte starts a header.
    void Reset();

private:
    int64_t FeedHeader(const char* data, int64_t size);
    void StartDocument();

    const int32_t m_MaxFrameBytes;
    char m_Header[8] = {};
    int m_HeaderBytes = 0;
    int32_t m_CurrentMessageId = -1;
    int32_t m_CurrentMessageLength = -1;
    int32_t m_CurrentRemainingBytes = 0;
    QByteArray m_CurrentMessage;
    bool m_Broken = false;
    int32_t m_BrokenLength = 0;
};

} // namespace TrelImpl
