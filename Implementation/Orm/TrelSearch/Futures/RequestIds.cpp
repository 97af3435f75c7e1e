/*
 * One atomic counter holds the last id drawn; each draw returns its successor.
 */
#include "Implementation/Orm/TrelSearch/Futures/RequestIds.h"

#include <atomic>

namespace TrelImpl {

namespace {

std::atomic<uint32_t> g_RequestId{0};

} // namespace

uint32_t NextRequestId() {
    return g_RequestId.fetch_add(1, std::memory_order_seq_cst) + 1;
}

} // namespace TrelImpl
