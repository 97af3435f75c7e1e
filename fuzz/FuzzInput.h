#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// How the fuzz targets read their input.
//
// Stream targets: byte 0 is a set of flags for the target, byte 1 (mod 8) the number n of
// piece sizes that follow, each piece 1 + that byte long; the rest is the byte stream, cut into
// pieces of those sizes in turn (one piece when n is 0), so every way of splitting a stream
// into reads is reachable.
//
// Document targets: the whole input is a list of documents separated by zero bytes, as a
// reader of zero-terminated text never sees past the first one anyway.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size);

    uint8_t Flags() const { return m_Flags; }
    const QByteArray& Stream() const { return m_Stream; }
    QList<QByteArray> Pieces() const;

    // The zero-separated documents of the whole input, at most `limit` of them.
    static QList<QByteArray> Documents(const uint8_t* data, size_t size, int limit);

private:
    uint8_t m_Flags = 0;
    QList<int> m_PieceSizes;
    QByteArray m_Stream;
};

// A property that must hold for every input; a breach ends the run with a report, as libFuzzer
// treats an abort as a crash and keeps the input.
void FuzzCheck(bool holds, const char* what);
