#pragma once

#include <windows.h>

namespace TrelImpl {

// Owns one kernel handle and closes it when it goes out of scope. Both of the values Windows uses
// for "no handle" (null and INVALID_HANDLE_VALUE) are held as null, so `valid()` answers for
// OpenProcess and CreateToolhelp32Snapshot alike.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle)
        : m_Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~OwnedHandle() {
        if (m_Handle) {
            CloseHandle(m_Handle);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return m_Handle; }
    bool valid() const { return m_Handle != nullptr; }

private:
    HANDLE m_Handle;
};

} // namespace TrelImpl
