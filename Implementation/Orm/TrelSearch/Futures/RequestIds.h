#pragma once

#include <cstdint>

namespace TrelImpl {

// The message ids under which requests travel, drawn from one counter for the whole module:
// every future takes the next one when it is made, and the search client hands out fresh ones.
// The first id is 1; the counter wraps modulo 2^32. Any thread may draw: concurrent callers
// always receive distinct ids.
uint32_t NextRequestId();

} // namespace TrelImpl
