#include "StandIns/Services/ReplayConnection.h"

#include "StandIns/Services/ReplayReplies.h"
#include "StandIns/Services/SocketClosing.h"

#include <QLocalSocket>

#include <algorithm>
#include <cstring>

namespace TrelService {

namespace {

// How long a connection being closed may take to send what was written to it.
constexpr int kCloseFlushMs = 2000;

} // namespace

ReplayConnection::ReplayConnection(QLocalSocket* socket, const ReplayReplies& replies,
                                   QObject* parent)
    : QObject(parent), m_Socket(socket), m_Replies(replies) {
    m_Socket->setParent(this);
    // Reserved capacity survives resize(0), so the output buffer is allocated once.
    m_Output.reserve(kOutputReserveBytes);
    connect(m_Socket, &QLocalSocket::readyRead, this, &ReplayConnection::ReadRequests);
}

void ReplayConnection::ReadRequests() {
    for (;;) {
        const qint64 count = m_Socket->read(m_Input.data(), qint64(m_Input.size()));
        if (count <= 0) {
            break;
        }
        if (!Consume(m_Input.data(), count)) {
            CloseWhenWritten(*m_Socket, kCloseFlushMs);
            return;
        }
    }
    if (!m_Output.isEmpty()) {
        m_Socket->write(m_Output);
        m_Output.resize(0);
    }
}

bool ReplayConnection::Consume(const char* bytes, qint64 count) {
    const char* end = bytes + count;
    while (bytes < end) {
        if (m_SkipLeft > 0) {
            const qint64 skipped = std::min<qint64>(m_SkipLeft, end - bytes);
            bytes += skipped;
            m_SkipLeft -= skipped;
            if (m_SkipLeft == 0) {
                m_Replies.AppendReplies(m_Output, m_RequestId);
            }
            continue;
        }
        const int take = int(std::min<qint64>(kFrameHeaderBytes - m_HeaderFill, end - bytes));
        std::memcpy(m_Header + m_HeaderFill, bytes, size_t(take));
        m_HeaderFill += take;
        bytes += take;
        if (m_HeaderFill < kFrameHeaderBytes) {
            break;
        }
        m_HeaderFill = 0;
        const qint32 length = ReadBigEndian32(m_Header + 4);
        if (length < 0 || length > kMaxDocumentBytes) {
            return false;
        }
        m_RequestId = ReadBigEndian32(m_Header);
        m_SkipLeft = length;
        if (length == 0) {
            m_Replies.AppendReplies(m_Output, m_RequestId);
        }
    }
    return true;
}

} // namespace TrelService
