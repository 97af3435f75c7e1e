#pragma once

#include <windows.h>

#include <functional>

namespace TrelTest {

// Calls `visit` with the id of every thread the process `pid` has, as one snapshot of the
// system's threads lists them; nothing when no snapshot can be taken.
void ForEachThreadOf(DWORD pid, const std::function<void(DWORD threadId)>& visit);

} // namespace TrelTest
