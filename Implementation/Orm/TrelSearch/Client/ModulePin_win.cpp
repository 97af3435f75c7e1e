#include "Implementation/Orm/TrelSearch/Client/ModulePin.h"

#include <windows.h>

namespace TrelImpl {

// Code linked into the program itself is never unloaded; its static objects are destroyed by
// exit(), outside the loader lock, where waiting for threads works.
bool PinModuleForThreads() {
    const auto address = reinterpret_cast<LPCWSTR>(&PinModuleForThreads);
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            address, &module) ||
        module == GetModuleHandleW(nullptr)) {
        return false;
    }
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_PIN,
                              address, &module) != 0;
}

} // namespace TrelImpl
