#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"

#include <QThreadStorage>

#include <vector>

namespace TrelImpl {

namespace {

// Documents one thread writes at once: a request, and a cancel request the worker writes while
// it reads a reply.
constexpr size_t kSpareWriters = 2;

using SpareWriters = std::vector<std::unique_ptr<QXmlStreamWriter>>;

// Writers of this thread that no RequestWriter holds. Each thread has its own, so no lock. Qt
// frees them when the thread ends (the main thread's with Qt itself), before the thread's last
// steps: a C++ thread_local with a destructor is freed by the C++ runtime at a point of its
// own, which with mingw-w64's emulated thread storage may come after that storage is gone, so
// a host thread that ended could corrupt the heap.
QThreadStorage<SpareWriters*> g_SpareWriters;

SpareWriters& ThisThreadsSpareWriters() {
    if (!g_SpareWriters.hasLocalData()) {
        g_SpareWriters.setLocalData(new SpareWriters);
    }
    return *g_SpareWriters.localData();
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
    if (m_Finished && spare.size() < kSpareWriters) {
        spare.push_back(std::move(m_Writer));
    }
}

} // namespace TrelImpl
