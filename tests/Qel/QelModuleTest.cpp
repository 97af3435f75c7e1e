#include "Qel/QelModule.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

// Objects made and released on many threads at once leave the module count where it was.
TEST(QelModule, ObjectCountSurvivesConcurrentLifetimes) {
    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    const uint32_t before = GetObjectCount();
    std::vector<std::future<void>> workers;
    for (int t = 0; t < 8; ++t) {
        workers.push_back(std::async(std::launch::async, [&host] {
            for (int i = 0; i < 500; ++i) {
                QelRef<IQelUnknown> future;
                EXPECT_EQ(TrelImpl::CreateSearchFuture(host.get(), nullptr, IID_IQelUnknown,
                                                       future.putVoid()),
                          kQelOk);
            }
        }));
    }
    for (auto& worker : workers) {
        worker.get();
    }
    EXPECT_EQ(GetObjectCount(), before);
}
