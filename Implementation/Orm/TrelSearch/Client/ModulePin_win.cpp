#include "Implementation/Orm/TrelSearch/Client/ModulePin.h"

#include <windows.h>

namespace TrelImpl {

bool PinModuleForThreads() {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&PinModuleForThreads), &module) != 0;
}

} // namespace TrelImpl
