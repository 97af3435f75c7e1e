/*
 * Wraps the standard mutexes behind one named type that is recursive or not by a constructor flag;
 * MutexTenure holds it for a scope.
 */
#include "Platform/Threads/Mutex.h"

#include <mutex>
#include <string>

namespace Threads {

struct Mutex::Impl {
    std::string name;
    // Lock() and Unlock() both choose by this flag, so it must not change while locked.
    bool recursive;
    std::mutex plain;
    std::recursive_mutex nested;
};

Mutex::Mutex(const char* name, bool recursive) : m_Impl(new Impl) {
    // A std::string cannot be built from null.
    m_Impl->name = name ? name : "";
    m_Impl->recursive = recursive;
}

Mutex::~Mutex() = default;

void Mutex::Lock() {
    if (m_Impl->recursive) {
        m_Impl->nested.lock();
    } else {
        m_Impl->plain.lock();
    }
}

void Mutex::Unlock() {
    if (m_Impl->recursive) {
        m_Impl->nested.unlock();
    } else {
        m_Impl->plain.unlock();
    }
}

const char* Mutex::Name() const {
    return m_Impl->name.c_str();
}

MutexTenure::MutexTenure(Mutex& mutex, const char*) : m_Mutex(mutex) {
    m_Mutex.Lock();
}

MutexTenure::~MutexTenure() {
    m_Mutex.Unlock();
}

} // namespace Threads
