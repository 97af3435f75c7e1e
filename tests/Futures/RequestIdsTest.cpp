/*
 * Checks that request ids count up from 1, that futures draw from the same counter as direct
 * callers, and that threads drawing at once do not get the same id.
 */
#include "Implementation/Orm/TrelSearch/Futures/RequestIds.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

namespace {

// Drawn while the program starts, before any test has made a future.
const uint32_t g_FirstRequestId = TrelImpl::NextRequestId();

// Returns 0 when no future was made, a value no request id has this early in the count, since ids
// start at 1.
uint32_t NewFutureId(IQelUnknown* host) {
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(
        TrelImpl::CreateSearchFuture(host, nullptr, Trel::IID_ISearchFuture, future.putVoid()),
        kQelOk);
    return future ? future->GetRequestId() : 0;
}

} // namespace

TEST(RequestIds, RequestIdsStartAtOneAndFuturesTakeTheNext) {
    EXPECT_EQ(g_FirstRequestId, 1u);
    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    // Later ids are compared with this one and not with fixed numbers, because other tests in the
    // program may have drawn some. Nothing else may draw an id during these lines.
    const uint32_t first = NewFutureId(host.get());
    EXPECT_EQ(NewFutureId(host.get()), first + 1);
    EXPECT_EQ(TrelImpl::NextRequestId(), first + 2);
}

TEST(RequestIds, ConcurrentCallersGetDistinctRequestIds) {
    constexpr int kThreads = 8;
    constexpr int kIdsEach = 5000;
    std::vector<std::future<std::vector<uint32_t>>> drawers;
    for (int t = 0; t < kThreads; ++t) {
        drawers.push_back(std::async(std::launch::async, [] {
            std::vector<uint32_t> ids;
            for (int i = 0; i < kIdsEach; ++i) {
                ids.push_back(TrelImpl::NextRequestId());
            }
            return ids;
        }));
    }
    std::vector<uint32_t> all;
    for (auto& drawer : drawers) {
        const std::vector<uint32_t> ids = drawer.get();
        all.insert(all.end(), ids.begin(), ids.end());
    }
    // Sorting puts equal ids side by side, so adjacent_find reaching the end shows that all 8 *
    // 5000 = 40000 ids differ.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kIdsEach));
}
