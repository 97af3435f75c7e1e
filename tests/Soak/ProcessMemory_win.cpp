#include "tests/Soak/ProcessMemory.h"

#include <malloc.h>
#include <windows.h>

#include <psapi.h>

namespace TrelTest {

long PeakResidentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        return -1;
    }
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

// The C runtime's heap serves every malloc and new of this process, Qt's included (one
// msvcrt for all modules): the sum of its used blocks.
long HeapInUseKiB() {
    _HEAPINFO entry{};
    size_t used = 0;
    int status = _HEAPOK;
    while ((status = _heapwalk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            used += entry._size;
        }
    }
    return status == _HEAPEND ? static_cast<long>(used / 1024) : -1;
}

} // namespace TrelTest
