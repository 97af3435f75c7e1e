#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdint>

namespace TrelImpl {

// Indexer kinds: which service a client talks to.
constexpr int32_t kIndexerBin = 1;
constexpr int32_t kIndexerPhonetic = 2;
constexpr int32_t kIndexerSearch = 3;

// Size of the frame header: message id and document length, both big-endian signed 32-bit.
constexpr int kFrameHeaderSize = 8;

// The service's process name for a kind ("ZentBinIndexer", ...); empty for any other kind.
QString IndexerProcessName(int32_t kind);

// The service's local server name for a kind (`<domain>.localbin`, ...); empty for any other.
// The domain is the build's, unless TREL_SERVER_DOMAIN names a well-formed one for this run.
QString IndexerServerName(int32_t kind);

// Writes the XML declaration and opens the "ZentSearchMessage" root with its "MessageID",
// "Action" and (bin and phonetic indexers only) "IndexerName" attributes. The caller writes the
// payload and closes the root with writeEndElement().
void StartSearchMessage(int32_t indexerKind, const char* action, int32_t messageId,
                        QXmlStreamWriter& writer);

// A complete request document without payload: the declaration and an empty-element root.
QByteArray BuildEmptySearchMessage(int32_t indexerKind, const char* action, int32_t messageId);

// The "Cancel" document the worker sends, under the cancelled request's own id, when results
// keep coming for it.
QByteArray BuildCancelDocument(int32_t indexerKind, int32_t requestId);

// The 8-byte frame header for a document of `length` bytes.
QByteArray FrameHeader(int32_t messageId, int32_t length);
// The same header written into `bytes` (8 bytes), with nothing allocated.
void WriteFrameHeader(int32_t messageId, int32_t length, char* bytes);

// Reads a frame header from at least 8 bytes.
void ReadFrameHeader(const char* bytes, int32_t* messageId, int32_t* length);

} // namespace TrelImpl
