#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace TrelService {

struct ReceivedFrame {
    qint32 id = 0;
    qint32 length = 0;
    QByteArray document;
};

// Cuts one connection's byte stream into frames, however the bytes were split on the way.
class FrameReader {
public:
    enum class Status { Incomplete, Ready, Broken };

    void Append(const QByteArray& bytes);
    // Ready: *frame holds the next frame. Broken: a header announced a negative or oversized
    // length; the stream cannot be resynchronised, and every later call answers Broken again.
    Status Next(ReceivedFrame* frame);

    // The header that broke the stream.
    qint32 BrokenId() const { return m_BrokenId; }
    qint32 BrokenLength() const { return m_BrokenLength; }

private:
    void Compact();

    QByteArray m_Buffer;
    int m_Offset = 0; // bytes of m_Buffer already handed out
    bool m_Broken = false;
    qint32 m_BrokenId = 0;
    qint32 m_BrokenLength = 0;
};

} // namespace TrelService
