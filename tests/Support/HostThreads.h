#pragma once

#include <functional>

namespace TrelTest {

// Runs body(thread index) on `count` threads of its own, the host's threads as far as the
// plug-in can tell, and returns once every one has ended. The threads are released together,
// so that their calls overlap.
void OnHostThreads(int count, const std::function<void(int thread)>& body);

} // namespace TrelTest
