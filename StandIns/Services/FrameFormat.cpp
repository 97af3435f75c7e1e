#include "StandIns/Services/FrameFormat.h"

#include <QtEndian>

namespace TrelService {

qint32 ReadBigEndian32(const char* bytes) {
    return qFromBigEndian<qint32>(bytes);
}

void AppendFrameHeader(QByteArray& out, qint32 id, qint32 length) {
    char header[kFrameHeaderBytes];
    qToBigEndian<qint32>(id, header);
    qToBigEndian<qint32>(length, header + 4);
    out.append(header, kFrameHeaderBytes);
}

QByteArray EncodeFrame(qint32 id, const QByteArray& document) {
    QByteArray frame;
    frame.reserve(kFrameHeaderBytes + document.size());
    AppendFrameHeader(frame, id, document.size());
    frame.append(document);
    return frame;
}

} // namespace TrelService
