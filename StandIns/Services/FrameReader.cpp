#include "StandIns/Services/FrameReader.h"

#include "StandIns/Services/FrameFormat.h"

namespace TrelService {

void FrameReader::Append(const QByteArray& bytes) {
    if (m_Broken) {
        return;
    }
    m_Buffer.append(bytes);
}

FrameReader::Status FrameReader::Next(ReceivedFrame* frame) {
    if (m_Broken) {
        return Status::Broken;
    }
    const int available = m_Buffer.size() - m_Offset;
    if (available < kFrameHeaderBytes) {
        Compact();
        return Status::Incomplete;
    }
    const char* header = m_Buffer.constData() + m_Offset;
    const qint32 id = ReadBigEndian32(header);
    const qint32 length = ReadBigEndian32(header + 4);
    if (length < 0 || length > kMaxDocumentBytes) {
        m_Broken = true;
        m_BrokenId = id;
        m_BrokenLength = length;
        m_Buffer.clear();
        m_Offset = 0;
        return Status::Broken;
    }
    if (available - kFrameHeaderBytes < length) {
        Compact();
        return Status::Incomplete;
    }
    frame->id = id;
    frame->length = length;
    frame->document = m_Buffer.mid(m_Offset + kFrameHeaderBytes, length);
    m_Offset += kFrameHeaderBytes + length;
    return Status::Ready;
}

// Handed-out bytes are dropped only once they are the larger part of the buffer, so a stream
// of small frames costs no quadratic copying.
void FrameReader::Compact() {
    if (m_Offset == 0) {
        return;
    }
    if (m_Offset == m_Buffer.size()) {
        m_Buffer.clear();
        m_Offset = 0;
    } else if (m_Offset * 2 >= m_Buffer.size()) {
        m_Buffer.remove(0, m_Offset);
        m_Offset = 0;
    }
}

} // namespace TrelService
