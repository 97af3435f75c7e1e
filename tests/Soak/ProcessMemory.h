#pragma once

// What the soak reads of its own memory; each system has its own file for it.
namespace TrelTest {

// The most memory the process has held resident, in KiB; -1 when unknown.
long PeakResidentKiB();

// Bytes the C library's allocator has handed out and not taken back, in KiB; -1 when unknown.
long HeapInUseKiB();

} // namespace TrelTest
