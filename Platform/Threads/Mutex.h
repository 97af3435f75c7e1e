#pragma once

#include "Platform/TrelPlatformExport.h"

#include <memory>

namespace Threads {

// A named mutex of the threading library. `recursive` lets the owning thread lock it again.
class TREL_PLATFORM_EXPORT Mutex {
public:
    Mutex(const char* name, bool recursive);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    const char* Name() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// Holds a Mutex for its own lifetime. The name is for diagnostics and may be null.
class TREL_PLATFORM_EXPORT MutexTenure {
public:
    MutexTenure(Mutex& mutex, const char* name);
    ~MutexTenure();
    MutexTenure(const MutexTenure&) = delete;
    MutexTenure& operator=(const MutexTenure&) = delete;

private:
    Mutex& m_Mutex;
};

} // namespace Threads
