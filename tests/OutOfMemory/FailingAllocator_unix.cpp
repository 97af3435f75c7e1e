#include "tests/OutOfMemory/FailingAllocator.h"

#include <dlfcn.h>

namespace TrelTest {

// A library that the program loaded may call this program's operator new as well.
bool IsInThisProgram(void* address) {
    Dl_info program{};
    Dl_info caller{};
    return dladdr(reinterpret_cast<void*>(&IsInThisProgram), &program) != 0 &&
           dladdr(address, &caller) != 0 && caller.dli_fbase == program.dli_fbase;
}

} // namespace TrelTest
