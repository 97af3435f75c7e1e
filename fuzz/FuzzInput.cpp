/*
 * Turns one fuzz input into either a flagged stream cut in pieces or a list of documents,
 * accepting input that runs out early, and aborts the process on a failed check.
 */
#include "fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxPieceSizes = 8;

} // namespace

FuzzInput::FuzzInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    if (at < size) {
        m_Flags = data[at++];
    }
    const int count = at < size ? data[at++] % kMaxPieceSizes : 0;
    for (int i = 0; i < count && at < size; ++i) {
        m_PieceSizes.append(1 + data[at++]);
    }
    m_Stream = QByteArray(reinterpret_cast<const char*>(data + at), static_cast<int>(size - at));
}

QList<QByteArray> FuzzInput::Pieces() const {
    if (m_PieceSizes.isEmpty()) {
        return {m_Stream};
    }
    QList<QByteArray> pieces;
    for (int at = 0, next = 0; at < m_Stream.size(); ++next) {
        // With sizes 1 and 4, a stream of six bytes is cut into 1, 4 and 1, as mid shortens the
        // last piece.
        const int length = m_PieceSizes[next % m_PieceSizes.size()];
        pieces.append(m_Stream.mid(at, length));
        at += length;
    }
    return pieces;
}

QList<QByteArray> FuzzInput::Documents(const uint8_t* data, size_t size, int limit) {
    QList<QByteArray> documents;
    size_t start = 0;
    for (size_t i = 0; i <= size && documents.size() < limit; ++i) {
        // The end counts as a separator and is tested before data[i] is read, so empty input gives
        // one empty document.
        if (i == size || data[i] == 0) {
            documents.append(QByteArray(reinterpret_cast<const char*>(data + start),
                                        static_cast<int>(i - start)));
            start = i + 1;
        }
    }
    return documents;
}

void FuzzCheck(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}
