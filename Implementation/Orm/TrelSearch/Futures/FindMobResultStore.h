#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace TrelImpl {

// The results of a search, for as long as its future lives: each result's kind and its value as
// the UTF-8 it is handed out in.
//
// A search can find a million items whose values are a few dozen bytes each. A heap block per
// value would cost more than the values themselves, so small values lie one after another in
// shared blocks, each followed by a NUL as a QByteArray's own bytes are. A large value keeps the
// block it came in (no copy of it is made) as a block of its own.
//
// Threads: written by one thread, then only read (by any number of threads) once the writer is
// done; whoever hands the store over orders the two.
class FindMobResultStore {
public:
    FindMobResultStore() = default;
    Q_DISABLE_COPY(FindMobResultStore)

    void Append(uint16_t kind, QByteArray value);

    size_t Count() const { return m_Entries.size(); }
    uint16_t KindAt(size_t index) const { return m_Entries[index].kind; }
    // The value without a copy: it points into the store and stays valid while the store lives.
    QByteArray ValueAt(size_t index) const;

private:
    struct Entry {
        uint32_t block;
        uint32_t offset;
        int length;
        uint16_t kind;
    };

    // A block with room for `length` bytes and their NUL; a new one when the open one is full.
    QByteArray& OpenBlockFor(int length);

    std::vector<Entry> m_Entries;
    std::vector<QByteArray> m_Blocks;
    size_t m_OpenBlock = SIZE_MAX; // the block small values are added to, if any
    int m_NextBlockBytes = 0;      // the size of the next shared block
};

} // namespace TrelImpl
