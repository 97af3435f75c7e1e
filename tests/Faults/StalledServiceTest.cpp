// A service that has accepted the connection and then stops reading (here: stopped with
// SIGSTOP, or with every thread suspended on Windows): what the client holds for it stays bounded,
// requests beyond the bound are refused at once, and every request that was taken reaches the
// service once it reads again.

#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/ProcessControl.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QtGlobal>

#include <vector>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

using StalledService = ClientServiceFixture;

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

} // namespace
