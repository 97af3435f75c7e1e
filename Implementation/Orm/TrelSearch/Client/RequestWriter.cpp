#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"

#include <vector>

namespace TrelImpl {

namespace {

// Documents one thread writes at once: a request, and a cancel request the worker writes while
// it reads a reply.
constexpr size_t kSpareWriters = 2;

// Writers of this thread that no RequestWriter holds; freed when the thread ends.
thread_local std::vector<std::unique_ptr<QXmlStreamWriter>> t_SpareWriters;

std::unique_ptr<QXmlStreamWriter> BorrowWriter() {
    if (t_SpareWriters.empty()) {
        return std::make_unique<QXmlStreamWriter>();
    }
    std::unique_ptr<QXmlStreamWriter> writer = std::move(t_SpareWriters.back());
    t_SpareWriters.pop_back();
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
    if (m_Finished && t_SpareWriters.size() < kSpareWriters) {
        t_SpareWriters.push_back(std::move(m_Writer));
    }
}

} // namespace TrelImpl
