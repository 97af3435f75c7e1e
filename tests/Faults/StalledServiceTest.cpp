// A service that has accepted the connection and then stops reading (here: stopped with
// SIGSTOP, or with every thread suspended on Windows), or reads every request and never
// answers: what the client holds for it stays bounded, requests beyond the bound are refused
// at once, and every request that was taken reaches the service once it reads again.

#include "tests/Soak/ProcessMemory.h"
#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/ProcessControl.h"

#include "Implementation/Orm/TrelSearch/Client/PendingRequests.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QtGlobal>

#include <cstdio>
#include <vector>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

class StalledService : public ClientServiceFixture {
protected:
    // Makes small searches until one is refused; the futures taken stay in `taken`.
    static QelRef<Trel::ISearchFuture>
    SearchUntilRefused(Client& c, int maxRequests,
                       std::vector<QelRef<Trel::ISearchFuture>>& taken) {
        for (int i = 0; i < maxRequests; ++i) {
            QelRef<Trel::ISearchFuture> future;
            EXPECT_EQ(c.client->FindMob("q", 1, future.put()), kQelOk);
            if (!future) {
                break;
            }
            // Nothing is answered: a complete future was refused.
            if (future->WaitFor(0) == kQelOk) {
                return future;
            }
            taken.push_back(future);
        }
        return {};
    }
};

constexpr long long kSmallBound = 256 * 1024;
constexpr int kQueryBytes = 4096;
// Far more than the bound and the socket's kernel buffers together can take.
constexpr int kMaxRequests = 8192;
const QByteArray kTooManyWaiting =
    "Too many requests waiting for the indexer service; try again once it has taken them";

// Stops a process for the length of a scope, and lets it go on however the scope is left.
class StoppedProcess {
public:
    explicit StoppedProcess(qint64 pid) : m_Pid(pid), m_Stopped(FreezeProcess(pid)) {}
    ~StoppedProcess() { Resume(); }
    Q_DISABLE_COPY(StoppedProcess)

    bool Stopped() const { return m_Stopped; }
    void Resume() {
        if (m_Stopped) {
            ThawProcess(m_Pid);
            m_Stopped = false;
        }
    }

private:
    qint64 m_Pid;
    bool m_Stopped;
};

int CountFrames(const ServiceRecord& record, const QByteArray& action) {
    int count = 0;
    for (const RecordedFrame& frame : record.frames) {
        count += frame.document.contains("Action=\"" + action + "\"") ? 1 : 0;
    }
    return count;
}

TEST_F(StalledService, RequestsBeyondTheBoundAreRefusedAtOnceAndNoneTakenIsLost) {
    m_Timings.maxWaitingBytes = kSmallBound;
    TrelImpl::SetSearchClientTimings(m_Timings);
    Client& c = StartClient(kIndexerBin, Script({}));
    const QByteArray query(kQueryBytes, 'q');

    std::vector<QelRef<Trel::ISearchFuture>> taken;
    QelRef<Trel::ISearchFuture> refused;
    {
        StoppedProcess service(RecordedPid(c.record));
        ASSERT_TRUE(service.Stopped());
        for (int i = 0; i < kMaxRequests && !refused; ++i) {
            QelRef<Trel::ISearchFuture> future;
            ASSERT_EQ(c.client->FindMob(query.constData(), 1, future.put()), kQelOk);
            Track(future);
            // Nothing is answered while the service is stopped: a complete future was refused.
            if (future->WaitFor(0) == kQelOk) {
                refused = future;
            } else {
                taken.push_back(future);
            }
        }
        ASSERT_TRUE(refused) << "no request was refused after " << kMaxRequests;
        EXPECT_EQ(refused->GetResultCode(), kQelFailed);
        EXPECT_EQ(ErrorText(refused.get()), kTooManyWaiting);
        // What was taken is within the bound, give or take what the kernel holds.
        EXPECT_LT(static_cast<long long>(taken.size()) * kQueryBytes, 16 * kSmallBound);
        for (const auto& future : taken) {
            EXPECT_EQ(future->WaitFor(0), kQelNotComplete);
        }
    }
    for (const auto& future : taken) {
        EXPECT_EQ(Outcome(future.get()), kQelOk) << ErrorText(future.get()).constData();
    }
    EXPECT_EQ(CountFrames(Record(c), "Query"), static_cast<int>(taken.size()));
    // Once the service has taken everything there is room again.
    QelRef<Trel::ISearchFuture> after;
    ASSERT_EQ(c.client->FindMob(query.constData(), 1, after.put()), kQelOk);
    EXPECT_EQ(Outcome(Track(after).get()), kQelOk);
}

// A request written and never answered still holds its future and pending entry: requests in
// that state count against the bound as well.
TEST_F(StalledService, RequestsWrittenAndNeverAnsweredCountAgainstTheBound) {
    m_Timings.maxWaitingBytes = kSmallBound;
    TrelImpl::SetSearchClientTimings(m_Timings);
    Client& c = StartClient(kIndexerBin, Script({}, QStringLiteral("ignore")));
    std::vector<QelRef<Trel::ISearchFuture>> taken;
    const QelRef<Trel::ISearchFuture> refused = SearchUntilRefused(c, 100000, taken);
    ASSERT_TRUE(refused) << "no request was refused after " << taken.size();
    EXPECT_EQ(refused->GetResultCode(), kQelFailed);
    EXPECT_EQ(ErrorText(refused.get()), kTooManyWaiting);
    const long long perRequest = TrelImpl::PendingRequests::kQueuedRequestAllowanceBytes;
    EXPECT_LE(static_cast<long long>(taken.size()) * perRequest, kSmallBound);
    for (const auto& future : taken) {
        EXPECT_EQ(future->WaitFor(0), kQelNotComplete);
    }
}

// What the heap grows by until the first refusal is what the bound says, give or take half:
// each request counts its future and pending entry besides its frame bytes, wherever it is.
TEST_F(StalledService, TheHeapGrowsByAboutTheBoundUntilTheFirstRefusal) {
    constexpr long long kBound = 4LL * 1024 * 1024;
    m_Timings.maxWaitingBytes = kBound;
    TrelImpl::SetSearchClientTimings(m_Timings);
    Client& c = StartClient(kIndexerBin, Script({}));
    std::vector<QelRef<Trel::ISearchFuture>> taken;
    taken.reserve(100000);
    StoppedProcess service(RecordedPid(c.record));
    ASSERT_TRUE(service.Stopped());
    const long before = HeapInUseKiB();
    const QelRef<Trel::ISearchFuture> refused = SearchUntilRefused(c, 100000, taken);
    const long grownKiB = HeapInUseKiB() - before;
    ASSERT_TRUE(refused) << "no request was refused after " << taken.size();
    std::printf("%zu requests taken, heap +%ld KiB (%lld bytes each), bound %lld KiB\n",
                taken.size(), grownKiB,
                taken.empty() ? 0LL : grownKiB * 1024LL / static_cast<long long>(taken.size()),
                kBound / 1024);
    // The sanitizers' allocators do not show in the C library's figures.
    if (before < 0 || grownKiB <= 0) {
        GTEST_SKIP() << "the heap in use cannot be read here";
    }
    EXPECT_LE(grownKiB * 1024LL, kBound * 3 / 2);
}

} // namespace
