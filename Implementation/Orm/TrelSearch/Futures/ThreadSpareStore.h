#pragma once

#include <QThreadStorage>

namespace TrelImpl {

// One value of type T per thread, made on first use: for objects kept for a thread's next
// request or reply (readers, writers). Each thread has its own, so no lock.
//
// Qt frees a thread's value when the thread ends, and the main thread's with Qt itself: a C++
// thread_local would free the main thread's at process exit after Qt's own teardown (on
// Windows, from the C++ runtime's DLL detach), and destroying a Qt object then hangs the exit.
// When the module is unloaded first, the unloading thread's value goes with the store, as Qt
// frees nothing of a QThreadStorage that is gone.
template <class T> class ThreadSpareStore {
public:
    ThreadSpareStore() = default;
    Q_DISABLE_COPY(ThreadSpareStore)
    ~ThreadSpareStore() { m_Storage.setLocalData(nullptr); }

    T& Local() {
        if (!m_Storage.hasLocalData()) {
            m_Storage.setLocalData(new T());
        }
        return *m_Storage.localData();
    }

private:
    QThreadStorage<T*> m_Storage;
};

} // namespace TrelImpl
