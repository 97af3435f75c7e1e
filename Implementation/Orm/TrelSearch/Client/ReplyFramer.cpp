/*
 * Gathers one reply frame at a time from whatever pieces the stream delivers. Bytes first fill the
 * fixed header buffer; once it is full the header is parsed, and the bytes after it go into the
 * document until the remaining count reaches zero. The frame then blocks further input until
 * TakeFrame moves it out and returns the state to an empty header. Header bytes enter only through
 * Feed, while document bytes may come through Feed or FeedFrom. An unacceptable length stops both
 * until Reset.
 */
#include "Implementation/Orm/TrelSearch/Client/ReplyFramer.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QIODevice>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <utility>

namespace TrelImpl {

namespace {

// The announced length is only the peer's claim; the buffer grows with the bytes that come.
constexpr int32_t kMaxReserveBytes = 64 * 1024;

// m_Header is declared with a literal 8 while FeedHeader copies up to kFrameHeaderSize bytes into
// it, so a larger constant would write past the array.
static_assert(kFrameHeaderSize == 8, "the header buffer holds one frame header");

} // namespace

ReplyFramer::ReplyFramer(int32_t maxFrameBytes) : m_MaxFrameBytes(maxFrameBytes) {}

// A call serves either the header or the document, never both, so the caller advances by the
// result and calls again. With 20 bytes on hand and an announced length of 5, successive calls
// take 8, then 5, then 0 until the frame is taken.
int64_t ReplyFramer::Feed(const char* data, int64_t size) {
    if (m_Broken || HasFrame() || size <= 0) {
        return 0;
    }
    if (!HasHeader()) {
        return FeedHeader(data, size);
    }
    const int64_t taken = std::min<int64_t>(size, m_CurrentRemainingBytes);
    m_CurrentMessage.append(data, static_cast<int>(taken));
    m_CurrentRemainingBytes -= static_cast<int32_t>(taken);
    return taken;
}

int64_t ReplyFramer::FeedFrom(QIODevice& device) {
    if (m_Broken || !HasHeader() || HasFrame()) {
        return 0;
    }
    const int64_t wanted = std::min<int64_t>(device.bytesAvailable(), m_CurrentRemainingBytes);
    if (wanted <= 0) {
        return 0;
    }
    const int held = m_CurrentMessage.size();
    const int needed = held + static_cast<int>(wanted);
    if (m_CurrentMessage.capacity() < needed) {
        // Doubling keeps the number of moves small; the announced length caps it, so a whole
        // document ends in a buffer of exactly its size.
        const int64_t doubled = 2 * static_cast<int64_t>(m_CurrentMessage.capacity());
        // The cap never falls below `needed`, because held plus remaining bytes equal the
        // announced length. With capacity 65537 and 70000 needed, this asks for 131074, or for
        // 100000 if that is the announced length.
        m_CurrentMessage.reserve(static_cast<int>(
            std::min<int64_t>(std::max<int64_t>(doubled, needed), m_CurrentMessageLength)));
    }
    m_CurrentMessage.resize(needed);
    // A failed read returns a negative number and counts as no bytes; the resize below then cuts
    // the document back to what was really received.
    const int64_t read = std::max<int64_t>(0, device.read(m_CurrentMessage.data() + held, wanted));
    m_CurrentMessage.resize(held + static_cast<int>(read));
    m_CurrentRemainingBytes -= static_cast<int32_t>(read);
    return read;
}

int64_t ReplyFramer::FeedHeader(const char* data, int64_t size) {
    // A header may arrive split: after 3 bytes, the next call takes at most 5 and appends them
    // behind the first 3.
    const int64_t taken = std::min<int64_t>(size, kFrameHeaderSize - m_HeaderBytes);
    std::memcpy(m_Header + m_HeaderBytes, data, static_cast<size_t>(taken));
    m_HeaderBytes += static_cast<int>(taken);
    if (m_HeaderBytes == kFrameHeaderSize) {
        StartDocument();
    }
    return taken;
}

void ReplyFramer::StartDocument() {
    int32_t id = -1;
    int32_t length = -1;
    ReadFrameHeader(m_Header, &id, &length);
    m_HeaderBytes = 0;
    // A length equal to the limit is accepted, and so is 0, which makes an empty frame ready at
    // once. On a break the current length stays -1, so HasHeader stays false.
    if (length < 0 || length > m_MaxFrameBytes) {
        m_Broken = true;
        m_BrokenLength = length;
        return;
    }
    m_CurrentMessageId = id;
    m_CurrentMessageLength = length;
    m_CurrentRemainingBytes = length;
    m_CurrentMessage.reserve(qMin(length, kMaxReserveBytes) + 1);
}

int64_t ReplyFramer::Wanted() const {
    if (m_Broken || HasFrame()) {
        return 0;
    }
    return HasHeader() ? m_CurrentRemainingBytes : kFrameHeaderSize - m_HeaderBytes;
}

// Without a whole frame this returns id -1 and changes nothing. A header can carry -1 as well, so
// test HasFrame rather than the id.
ReplyFramer::Frame ReplyFramer::TakeFrame() {
    Frame frame;
    if (!HasFrame()) {
        return frame;
    }
    frame.id = m_CurrentMessageId;
    // Moved out, so the framer holds no reference to a document it has handed on.
    frame.document = std::move(m_CurrentMessage);
    m_CurrentMessage = QByteArray();
    m_CurrentMessageId = -1;
    // The length must go back to -1: with 0 bytes remaining, a length of 0 or more would keep
    // HasFrame true and block the next header.
    m_CurrentMessageLength = -1;
    m_CurrentRemainingBytes = 0;
    return frame;
}

void ReplyFramer::Reset() {
    m_HeaderBytes = 0;
    m_CurrentMessageId = -1;
    m_CurrentMessageLength = -1;
    m_CurrentRemainingBytes = 0;
    m_CurrentMessage = QByteArray();
    m_Broken = false;
    m_BrokenLength = 0;
}

} // namespace TrelImpl
