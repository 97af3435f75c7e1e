#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"

#include "Implementation/Orm/TrelSearch/Futures/ThreadSpares.h"

namespace TrelImpl {

namespace {

// Documents one thread writes at once: a request, and a cancel request the worker writes while
// it reads a reply.
constexpr size_t kSpareWriters = 2;

// Writers of this thread that no RequestWriter holds.
ThreadSpares<QXmlStreamWriter, kSpareWriters> g_SpareWriters;

} // namespace

RequestWriter::RequestWriter(QByteArray* bytes)
    : m_Buffer(bytes), m_Writer(g_SpareWriters.Borrow()) {
    m_Buffer.open(QIODevice::WriteOnly);
    m_Writer->setDevice(&m_Buffer);
}

RequestWriter::~RequestWriter() {
    // The buffer goes with this object: the kept writer must not point at it.
    m_Writer->setDevice(nullptr);
    if (m_Finished) {
        g_SpareWriters.GiveBack(std::move(m_Writer));
    }
}

} // namespace TrelImpl
