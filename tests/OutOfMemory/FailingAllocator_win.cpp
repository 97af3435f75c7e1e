#include "tests/OutOfMemory/FailingAllocator.h"

namespace TrelTest {

// A DLL's operator new is its own C++ runtime's: only this program's code calls the one here.
bool IsInThisProgram(void*) {
    return true;
}

} // namespace TrelTest
