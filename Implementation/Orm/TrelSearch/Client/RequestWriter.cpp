#include "Implementation/Orm/TrelSearch/Client/RequestWriter.h"

#include <QThreadStorage>

#include <vector>

namespace TrelImpl {

namespace {

// Documents one thread writes at once: a request, and a cancel request the worker writes while
// it reads a reply.
constexpr size_t kSpareWriters = 2;

using SpareWriters = std::vector<std::unique_ptr<QXmlStreamWriter>>;

// Writers of each thread that no RequestWriter holds. Qt frees them when the thread ends, and
// the main thread's with Qt itself: a C++ thread_local would free the main thread's at process
// exit after Qt's own teardown (on Windows, from the C++ runtime's DLL detach), where destroying
// a Qt object hangs the exit. When the module is unloaded first, the unloading thread's writers
// go with it, as Qt frees nothing of a QThreadStorage that is gone.
class SpareWriterStore {
public:
    SpareWriterStore() = default;
    SpareWriterStore(const SpareWriterStore&) = delete;
    SpareWriterStore& operator=(const SpareWriterStore&) = delete;
    ~SpareWriterStore() { m_Storage.setLocalData(nullptr); }

    SpareWriters& Local() {
        if (!m_Storage.hasLocalData()) {
            m_Storage.setLocalData(new SpareWriters);
        }
        return *m_Storage.localData();
    }

private:
    QThreadStorage<SpareWriters*> m_Storage;
};

SpareWriterStore g_SpareWriters;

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
    if (m_Finished && spare.size() < kSpareWriters) {
        spare.push_back(std::move(m_Writer));
    }
}

} // namespace TrelImpl
