#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"

#include <future>
#include <string>

namespace {

class FutureCompletor : public ::testing::Test {
protected:
    QelRef<IQelUnknown> m_Host = NewHost();
    QelRef<Trel::ISearchFuture> m_Future = CreateFuture<Trel::ISearchFuture>(
        TrelImpl::CreateSearchFuture, m_Host.get(), Trel::IID_ISearchFuture);
    QelRef<Trel::ISearchFutureCompletor> m_Completor =
        QueryAs<Trel::ISearchFutureCompletor>(m_Future, Trel::IID_ISearchFutureCompletor);

    std::string ErrorFile() {
        const char* file = nullptr;
        EXPECT_EQ(m_Future->GetErrorLocation(&file, nullptr), kQelOk);
        return file ? file : "(null)";
    }
    uint32_t ErrorLine() {
        uint32_t line = 0;
        EXPECT_EQ(m_Future->GetErrorLocation(nullptr, &line), kQelOk);
        return line;
    }
};

struct SetErrorCase {
    const char* name;
    const char* message;
    const char* file;
    uint32_t line;
    QelResult expected;
    QelResult resultCode;
    const char* expectedFile;
    uint32_t expectedLine;
};

// Every case starts from the location ("before.cpp", 5) that SetErrorLocation stored.
const SetErrorCase kSetErrorCases[] = {
    {"one letter, no file", "E", nullptr, 0, kQelOk, kQelFailed, "", 0},
    {"message and place", "no such bin", "where.cpp", 42, kQelOk, kQelFailed, "where.cpp", 42},
    {"null message changes nothing", nullptr, "where.cpp", 42, kQelInvalidArgument, kQelNotComplete,
     "before.cpp", 5},
};

TEST_F(FutureCompletor, SetErrorStoresTheOutcomeWithoutSignalling) {
    for (const SetErrorCase& c : kSetErrorCases) {
        SCOPED_TRACE(c.name);
        m_Completor->ResetCompletion();
        m_Completor->SetResultCode(static_cast<uint32_t>(kQelNotComplete));
        m_Completor->SetErrorLocation("before.cpp", 5);
        EXPECT_EQ(
            m_Completor->SetError(static_cast<uint32_t>(kQelFailed), c.message, c.file, c.line),
            c.expected);
        EXPECT_EQ(m_Future->CheckCompletion(), kQelNotComplete);
        m_Completor->SignalCompletion();
        EXPECT_EQ(m_Future->GetResultCode(), c.resultCode);
        EXPECT_EQ(ErrorFile(), c.expectedFile);
        EXPECT_EQ(ErrorLine(), c.expectedLine);
    }
}

TEST_F(FutureCompletor, NullTextsKeepTheOldOnesButNumbersAlwaysChange) {
    m_Completor->SetStatusInfo(7, 8, "indexing");
    m_Completor->SetStatusInfo(1, 2, nullptr);
    uint32_t first = 0, second = 0;
    const char* text = nullptr;
    EXPECT_EQ(m_Future->GetStatusInfo(&first, &second, &text), kQelOk);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_STREQ(text, "indexing");
    EXPECT_EQ(m_Future->GetStatusInfo(nullptr, nullptr, nullptr), kQelOk);

    m_Completor->SetErrorLocation("a.cpp", 3);
    m_Completor->SetErrorLocation(nullptr, 9);
    m_Completor->SignalCompletion();
    EXPECT_EQ(ErrorFile(), "a.cpp");
    EXPECT_EQ(ErrorLine(), 9u);
}

TEST_F(FutureCompletor, CancelOnlySetsItsFlag) {
    m_Completor->SetResultCode(0);
    m_Completor->SignalCompletion();
    EXPECT_EQ(m_Future->Cancel(), kQelOk);
    EXPECT_EQ(m_Future->Cancel(), kQelOk);
    EXPECT_TRUE(m_Future->IsCancelRequested());
    EXPECT_EQ(m_Future->CheckCompletion(), kQelOk);
    EXPECT_EQ(m_Future->GetResultCode(), kQelOk);
}

TEST_F(FutureCompletor, SetRequestIdReplacesTheDrawnId) {
    m_Completor->SetRequestId(0xFEEDu);
    EXPECT_EQ(m_Future->GetRequestId(), 0xFEEDu);
}

// A reader racing the writer always sees a pair of numbers stored together and a whole text.
TEST_F(FutureCompletor, StatusInfoIsNeverTornAcrossThreads) {
    constexpr uint32_t kWrites = 2000;
    std::future<void> writer = std::async(std::launch::async, [this] {
        for (uint32_t i = 1; i <= kWrites; ++i) {
            m_Completor->SetStatusInfo(i, i, i % 2 ? "odd" : "even");
        }
    });
    for (uint32_t i = 0; i < kWrites; ++i) {
        uint32_t first = 0, second = 0;
        EXPECT_EQ(m_Future->GetStatusInfo(&first, &second, nullptr), kQelOk);
        ASSERT_EQ(first, second);
    }
    writer.get();
    const char* text = nullptr;
    m_Future->GetStatusInfo(nullptr, nullptr, &text);
    EXPECT_STREQ(text, "even");
}

} // namespace
