#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"

#include "Implementation/Orm/TrelSearch/Futures/ThreadSpareStore.h"

#include <vector>

namespace TrelImpl {

namespace {

// Documents one thread writes at once: a request, and a cancel request the worker writes while
// it reads a reply.
constexpr size_t kSpareWriters = 2;

using SpareWriters = std::vector<std::unique_ptr<QXmlStreamWriter>>;

// Writers of each thread that no RequestWriter holds.
ThreadSpareStore<SpareWriters> g_SpareWriters;

SpareWriters& ThisThreadsSpareWriters() {
    return g_SpareWriters.Local();
}

std::unique_ptr<QXmlStreamWriter> BorrowWriter() {
    SpareWriters& spare = ThisThreadsSpareWriters();
    if (spare.empty()) {
        return std::make_unique<QXmlStreamWriter>();
    }
    std::unique_ptr<QXmlStreamWriter> writer = std::move(spare.back());
    spare.pop_back();
    return writer;
}

} // namespace

RequestWriter::RequestWriter(QByteArray* bytes) : m_Buffer(bytes), m_Writer(BorrowWriter()) {
    m_Buffer.open(QIODevice::WriteOnly);
    m_Writer->setDevice(&m_Buffer);
}

RequestWriter::~RequestWriter() {
    // The buffer goes with this object: the kept writer must not point at it.
    m_Writer->setDevice(nullptr);
    SpareWriters& spare = ThisThreadsSpareWriters();
    if (m_Finished && !m_Writer->hasError() && spare.size() < kSpareWriters) {
        spare.push_back(std::move(m_Writer));
    }
}

} // namespace TrelImpl
