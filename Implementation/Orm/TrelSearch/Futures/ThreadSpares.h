#pragma once

#include <QThreadStorage>

#include <cstddef>
#include <memory>
#include <vector>

namespace TrelImpl {

// Objects that cost more to make than to use, kept per thread for reuse: Borrow takes one of
// this thread's spares (or makes one), GiveBack keeps it for the thread's next use, up to
// `kMaxSpares`. Each thread has its own, so no lock is shared.
//
// The spares are held in Qt's thread storage, which frees them when their thread ends, before
// its last steps (the main thread's with Qt itself). A C++ thread_local would be freed by the
// C++ runtime at a point of its own: with mingw-w64's emulated thread storage after that
// storage is gone (a heap corrupted by every host thread that ended), and for the main thread
// after Qt's own teardown. When the store itself goes (the module unloads), the spares of the
// thread that unloads it go with it; Qt would otherwise keep them, with a warning, until that
// thread ends.
template <typename T, std::size_t kMaxSpares> class ThreadSpares {
public:
    ThreadSpares() = default;
    ~ThreadSpares() {
        if (m_Storage.hasLocalData()) {
            m_Storage.setLocalData(nullptr);
        }
    }
    ThreadSpares(const ThreadSpares&) = delete;
    ThreadSpares& operator=(const ThreadSpares&) = delete;

    std::unique_ptr<T> Borrow() {
        Spares& spares = Mine();
        if (spares.empty()) {
            return std::make_unique<T>();
        }
        std::unique_ptr<T> object = std::move(spares.back());
        spares.pop_back();
        return object;
    }

    void GiveBack(std::unique_ptr<T> object) {
        Spares& spares = Mine();
        if (spares.size() < kMaxSpares) {
            spares.push_back(std::move(object));
        }
    }

private:
    using Spares = std::vector<std::unique_ptr<T>>;

    Spares& Mine() {
        if (!m_Storage.hasLocalData()) {
            m_Storage.setLocalData(new Spares);
        }
        return *m_Storage.localData();
    }

    QThreadStorage<Spares*> m_Storage;
};

} // namespace TrelImpl
