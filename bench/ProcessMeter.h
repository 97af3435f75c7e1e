#pragma once

#include <cstdint>

// What the bench reads of its own process: CPU time of all its threads, heap in use, resident
// memory and its high-water mark.
class ProcessMeter {
public:
    // The cores this process may run on (fewer than the machine has under an affinity mask).
    static int UsableCores();
    // User plus system time of every thread of the process, in seconds.
    static double CpuSeconds();
    // Bytes the allocator has handed out and not taken back, over all arenas and mappings.
    static uint64_t HeapInUse();
    // HeapInUse once it has stayed the same for a while, so that other threads have finished
    // what they were doing with memory (or after a deadline).
    static uint64_t SettledHeapInUse();
    // Gives freed memory back to the system, so resident figures start from what is in use.
    static void TrimHeap();
    static uint64_t ResidentBytes();
    // The resident high-water mark since the last ResetPeak (or the process's start).
    static uint64_t PeakResidentBytes();
    // False where the system does not let a process reset its high-water mark.
    static bool ResetPeak();
};
