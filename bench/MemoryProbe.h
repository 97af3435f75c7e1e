#pragma once

#include "Qel/IQelUnknown.h"

#include <QtGlobal>

// The peak memory of one large search, measured in a process of its own: in a process that has
// already freed a reply of the same size, the allocator hands the next one pages it still holds,
// and the resident high-water mark no longer shows what the search needs.
class MemoryProbe {
public:
    // In the probe process: makes the reply, runs one search through a fresh client and prints
    // the resident growth at its highest and the heap the results keep, in bytes.
    // With `valueBytes`, every row holds one binpath value of that size ("large elements").
    static bool Run(IQelUnknown* host, qint64 bytes, int frames, int valueBytes = 0);
    // In the bench: runs this program as a probe and reads what it printed, in MB.
    static bool Spawn(qint64 bytes, int frames, double* peakMb, double* keptMb, int valueBytes = 0);
};
