#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace TrelService {

// A frame is an 8-byte header (message id, then document length, both big-endian signed
// 32-bit) followed by the UTF-8 document.
constexpr int kFrameHeaderBytes = 8;

// No request of the plug-in comes near this; a larger announced length means a broken or
// hostile stream, so the connection is closed rather than the memory reserved.
constexpr qint32 kMaxDocumentBytes = 64 * 1024 * 1024;

qint32 ReadBigEndian32(const char* bytes);
void AppendFrameHeader(QByteArray& out, qint32 id, qint32 length);
QByteArray EncodeFrame(qint32 id, const QByteArray& document);

} // namespace TrelService
