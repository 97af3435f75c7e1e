#pragma once

#include <functional>

namespace TrelTest {

// How long a test waits for anything the product is expected to do: far beyond what a loaded
// machine needs, so reaching it means the thing will not happen.
constexpr int kDeadlineMs = 30000;

// Checks `pred` every few milliseconds, running the calling thread's event loop meanwhile, until
// it holds (true) or `timeoutMs` have passed (false). For conditions that signal nothing the
// test could wait on directly.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = kDeadlineMs);

} // namespace TrelTest
