#pragma once

#include <cstdint>

namespace TrelImpl {

// Where a search client is in its life. Written by host threads (1, 5) and the worker (2-4).
enum SearchClientState : uint32_t {
    NotInitialized = 0,
    Initializing = 1,
    Launching = 2,
    Launched = 3,
    Connected = 4,
    ShuttingDown = 5,
};

} // namespace TrelImpl
