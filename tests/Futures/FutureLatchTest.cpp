#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
// Long enough that a wait that merely polled or timed out at once would have returned.
constexpr auto kStillWaiting = 50ms;

class FutureLatch : public ::testing::Test {
protected:
    QelRef<IQelUnknown> m_Host = NewHost();
    QelRef<TrelImpl::CSearchFuture> m_Object = MakeFuture();
    QelRef<Trel::ISearchFuture> m_Future =
        QueryAs<Trel::ISearchFuture>(m_Object, Trel::IID_ISearchFuture);
    QelRef<Trel::ISearchFutureCompletor> m_Completor =
        QueryAs<Trel::ISearchFutureCompletor>(m_Object, Trel::IID_ISearchFutureCompletor);

    QelRef<TrelImpl::CSearchFuture> MakeFuture() {
        return CreateFutureAs<TrelImpl::CSearchFuture, Trel::ISearchFuture>(
            TrelImpl::CreateSearchFuture, m_Host.get(), Trel::IID_ISearchFuture);
    }

    void ExpectPending() {
        EXPECT_EQ(m_Future->CheckCompletion(), kQelNotComplete);
        EXPECT_EQ(m_Future->IsSatisfied(), 0u);
        EXPECT_EQ(m_Future->WaitFor(0), kQelNotComplete);
        EXPECT_EQ(m_Future->GetResultCode(), kQelNotComplete);
    }

    void ExpectComplete() {
        EXPECT_EQ(m_Future->CheckCompletion(), kQelOk);
        EXPECT_EQ(m_Future->IsSatisfied(), 1u);
    }
};

// A future waited on and signalled without end stays complete (its permit count is bounded, so it
// never overflows), and a reset still clears every permit.
TEST_F(FutureLatch, StaysCompletePastThePermitBoundAndStillResets) {
    m_Completor->SignalCompletion();
    for (int i = 0; i < 400000; ++i) {
        ASSERT_EQ(m_Future->WaitFor(0), kQelOk) << "wait " << i;
    }
    for (int i = 0; i < 100; ++i) {
        m_Completor->SignalCompletion();
    }
    ExpectComplete();
    EXPECT_EQ(m_Completor->ResetCompletion(), kQelOk);
    ExpectPending();
}

TEST_F(FutureLatch, NewFutureIsPending) {
    ExpectPending();
    uint32_t first = 99, second = 99;
    const char* text = nullptr;
    EXPECT_EQ(m_Future->GetStatusInfo(&first, &second, &text), kQelOk);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(m_Future->IsCancelRequested());
    const char* file = "untouched";
    uint32_t line = 77;
    EXPECT_EQ(m_Future->GetErrorLocation(&file, &line), kQelNotComplete);
    EXPECT_STREQ(file, "untouched");
    EXPECT_EQ(line, 77u);
    EXPECT_GE(m_Future->GetElapsedTime(), 0);
}

TEST_F(FutureLatch, StaysCompleteAcrossWaitsUntilReset) {
    m_Completor->SetResultCode(0);
    m_Completor->SignalCompletion();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CallPromptly([this] { return m_Future->Wait(); },
                               [this] { m_Completor->SignalCompletion(); }),
                  kQelOk);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_Future->WaitFor(0), kQelOk);
    }
    ExpectComplete();
    EXPECT_EQ(m_Future->GetResultCode(), kQelOk);

    EXPECT_EQ(m_Completor->ResetCompletion(), kQelOk);
    ExpectPending();
    EXPECT_EQ(m_Future->WaitFor(10), kQelNotComplete);

    m_Completor->SignalCompletion();
    ExpectComplete();
}

TEST_F(FutureLatch, CompleteWithoutOutcomeStillReportsNotComplete) {
    m_Completor->SignalCompletion();
    ExpectComplete();
    EXPECT_EQ(m_Future->GetResultCode(), kQelNotComplete);
}

TEST_F(FutureLatch, BlockedResetRefusesAndChangesNothing) {
    m_Object->BlockReset();
    uint32_t blocked = 0;
    EXPECT_EQ(m_Future->IsResetBlocked(&blocked), kQelOk);
    EXPECT_EQ(blocked, 1u);
    EXPECT_EQ(m_Completor->ResetCompletion(), kQelResetBlocked);
    ExpectPending();

    m_Completor->SignalCompletion();
    EXPECT_EQ(m_Completor->ResetCompletion(), kQelResetBlocked);
    ExpectComplete();

    m_Completor->UnblockReset();
    EXPECT_EQ(m_Future->IsResetBlocked(&blocked), kQelOk);
    EXPECT_EQ(blocked, 0u);
    EXPECT_EQ(m_Completor->ResetCompletion(), kQelOk);
    ExpectPending();
    EXPECT_EQ(m_Future->IsResetBlocked(nullptr), kQelInvalidArgument);
}

// The count is signed 32-bit: any value with the top bit set waits like Wait.
TEST_F(FutureLatch, NegativeWaitForWaitsWithoutLimit) {
    for (uint32_t milliseconds : {0xFFFFFFFFu, 0x80000000u, 0xFFFFFF00u}) {
        SCOPED_TRACE(milliseconds);
        std::future<QelResult> waiting = std::async(
            std::launch::async, [this, milliseconds] { return m_Future->WaitFor(milliseconds); });
        EXPECT_EQ(waiting.wait_for(kStillWaiting), std::future_status::timeout);
        m_Completor->SignalCompletion();
        ASSERT_EQ(waiting.wait_for(kDeadline), std::future_status::ready);
        EXPECT_EQ(waiting.get(), kQelOk);
        EXPECT_EQ(m_Completor->ResetCompletion(), kQelOk);
    }
}

// More waiters than one signal's permits: each wait must hand permits on.
TEST_F(FutureLatch, OneSignalWakesEveryWaiter) {
    constexpr int kWaiters = 9;
    std::vector<std::promise<void>> started(kWaiters);
    std::vector<std::future<void>> running;
    for (std::promise<void>& each : started) {
        running.push_back(each.get_future());
    }
    std::vector<std::future<QelResult>> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.push_back(std::async(std::launch::async, [this, i, &started] {
            started[i].set_value();
            return i % 3 == 0 ? m_Future->Wait() : m_Future->WaitFor(i % 3 == 1 ? 60000 : ~0u);
        }));
    }
    for (std::future<void>& each : running) {
        each.wait();
    }
    m_Completor->SignalCompletion();
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int woken = 0;
    for (std::future<QelResult>& waiter : waiters) {
        if (waiter.wait_until(deadline) == std::future_status::ready) {
            EXPECT_EQ(waiter.get(), kQelOk);
            ++woken;
        }
    }
    EXPECT_EQ(woken, kWaiters);
    ExpectComplete();
    // A latch that kept some waiters blocked must not keep the test from ending.
    for (int i = woken; i < kWaiters; ++i) {
        m_Completor->SignalCompletion();
    }
}

// Blocked waiters on many futures at once (more futures than the latches have places to sleep,
// so some share one): a signal wakes its own future's waiter and leaves the others waiting.
TEST(FutureLatchMany, EachSignalWakesItsOwnWaitersOnly) {
    constexpr int kFutures = 80;
    QelRef<IQelUnknown> host = NewHost();
    std::vector<QelRef<Trel::ISearchFuture>> futures;
    std::vector<QelRef<Trel::ISearchFutureCompletor>> completors;
    for (int i = 0; i < kFutures; ++i) {
        futures.push_back(CreateFuture<Trel::ISearchFuture>(TrelImpl::CreateSearchFuture,
                                                            host.get(), Trel::IID_ISearchFuture));
        completors.push_back(QueryAs<Trel::ISearchFutureCompletor>(
            futures.back(), Trel::IID_ISearchFutureCompletor));
    }
    std::vector<std::future<QelResult>> waiters;
    for (int i = 0; i < kFutures; ++i) {
        waiters.push_back(std::async(std::launch::async, [&futures, i] {
            return i % 2 == 0 ? futures[i]->Wait() : futures[i]->WaitFor(60000);
        }));
    }
    for (int i = 0; i < kFutures; i += 2) {
        completors[i]->SignalCompletion();
    }
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (int i = 0; i < kFutures; i += 2) {
        ASSERT_EQ(waiters[i].wait_until(deadline), std::future_status::ready) << i;
        EXPECT_EQ(waiters[i].get(), kQelOk);
    }
    for (int i = 1; i < kFutures; i += 2) {
        EXPECT_EQ(futures[i]->CheckCompletion(), kQelNotComplete) << i;
        completors[i]->SignalCompletion();
    }
    for (int i = 1; i < kFutures; i += 2) {
        ASSERT_EQ(waiters[i].wait_until(deadline), std::future_status::ready) << i;
        EXPECT_EQ(waiters[i].get(), kQelOk);
    }
}

// What the completing thread stores before it signals is what the waiting thread reads.
TEST_F(FutureLatch, WaiterSeesTheOutcomeStoredBeforeTheSignal) {
    std::future<void> completing = std::async(std::launch::async, [this] {
        m_Completor->SetError(static_cast<uint32_t>(kQelFailed), "service gone", "launch.cpp", 41);
        m_Completor->SignalCompletion();
    });
    EXPECT_EQ(m_Future->Wait(), kQelOk);
    EXPECT_EQ(m_Future->GetResultCode(), kQelFailed);
    const char* file = nullptr;
    uint32_t line = 0;
    EXPECT_EQ(m_Future->GetErrorLocation(&file, &line), kQelOk);
    EXPECT_STREQ(file, "launch.cpp");
    EXPECT_EQ(line, 41u);
    completing.get();
}

} // namespace
