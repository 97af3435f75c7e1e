#include "Implementation/Orm/TrelSearch/Futures/FindMobResultStore.h"

#include <algorithm>
#include <utility>

namespace TrelImpl {

namespace {

// From this size on a value keeps its own block: a block this large has pages of its own, so
// shrinking it in place leaves no hole behind, and a copy would hold the value twice.
constexpr int kLargeValueBytes = 64 * 1024;
// Shared blocks start small, for the many searches that find a handful of items, and double up
// to this size; at most the unused end of the last one is spare.
constexpr int kFirstBlockBytes = 1024;
constexpr int kLargestBlockBytes = 1024 * 1024;

} // namespace

void FindMobResultStore::Append(uint16_t kind, QByteArray value) {
    const int length = value.size();
    if (length >= kLargeValueBytes) {
        value.squeeze();
        m_Entries.push_back(Entry{static_cast<uint32_t>(m_Blocks.size()), 0, length, kind});
        m_Blocks.push_back(std::move(value));
        return;
    }
    QByteArray& block = OpenBlockFor(length);
    const uint32_t offset = static_cast<uint32_t>(block.size());
    block.append(value.constData(), length);
    block.append('\0');
    m_Entries.push_back(Entry{static_cast<uint32_t>(m_OpenBlock), offset, length, kind});
}

QByteArray& FindMobResultStore::OpenBlockFor(int length) {
    if (m_OpenBlock != SIZE_MAX) {
        QByteArray& open = m_Blocks[m_OpenBlock];
        if (open.capacity() - open.size() > length) {
            return open;
        }
    }
    m_NextBlockBytes =
        std::min(std::max(m_NextBlockBytes * 2, kFirstBlockBytes), kLargestBlockBytes);
    QByteArray block;
    // Room for the value and its NUL, also when it is larger than a shared block.
    block.reserve(std::max(m_NextBlockBytes, length + 1));
    m_OpenBlock = m_Blocks.size();
    m_Blocks.push_back(std::move(block));
    return m_Blocks.back();
}

QByteArray FindMobResultStore::ValueAt(size_t index) const {
    const Entry& entry = m_Entries[index];
    return QByteArray::fromRawData(m_Blocks[entry.block].constData() + entry.offset, entry.length);
}

} // namespace TrelImpl
