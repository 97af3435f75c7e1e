#include "FailingCreatorHost.h"
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"

namespace {

using Mode = FailingCreatorHost::Mode;

struct ErrorInfoCase {
    const char* name;
    Mode mode;
    QelResult failure;
    QelResult expected;
};

const ErrorInfoCase kErrorInfoCases[] = {
    {"host strings", Mode::Real, kQelOk, kQelOk},
    {"creator lookup fails", Mode::NoCreator, kQelNoInterface, kQelNoInterface},
    {"creator lookup without pointer", Mode::NullCreator, kQelOk, kQelFailed},
    {"CreateObject fails", Mode::CreateFails, kQelOutOfMemory, kQelOutOfMemory},
    {"SetText fails", Mode::SetTextFails, kQelInvalidArgument, kQelInvalidArgument},
    {"creator throws", Mode::Throws, kQelOk, kQelUnexpected},
};

// A future completed with an error, as the worker fails a request.
QelRef<Trel::ISearchFuture> FailedFuture(IQelUnknown* host, const char* message = "E",
                                         const char* file = "where.cpp", uint32_t line = 12) {
    QelRef<Trel::ISearchFuture> future = CreateFuture<Trel::ISearchFuture>(
        TrelImpl::CreateSearchFuture, host, Trel::IID_ISearchFuture);
    QelRef<Trel::ISearchFutureCompletor> completor =
        QueryAs<Trel::ISearchFutureCompletor>(future, Trel::IID_ISearchFutureCompletor);
    completor->SetError(static_cast<uint32_t>(kQelFailed), message, file, line);
    completor->SignalCompletion();
    return future;
}

} // namespace

TEST(FutureErrorInfo, HandsTheErrorOutAsHostStringsOrPassesTheHostsFailureOn) {
    for (const ErrorInfoCase& c : kErrorInfoCases) {
        SCOPED_TRACE(c.name);
        QelRef<FailingCreatorHost> host = FailingCreatorHost::New(c.mode, c.failure);
        QelRef<Trel::ISearchFuture> future = FailedFuture(host.get());
        QelRef<IQelHostString> message;
        QelRef<IQelHostString> file;
        uint32_t line = 777;
        EXPECT_EQ(future->GetErrorInfo(message.put(), file.put(), &line), c.expected);
        if (c.expected == kQelOk) {
            EXPECT_EQ(TextOf(message), "E");
            EXPECT_EQ(TextOf(file), "where.cpp");
            EXPECT_EQ(line, 12u);
        } else {
            EXPECT_FALSE(message);
            EXPECT_FALSE(file);
            EXPECT_EQ(line, 777u);
        }
    }
}

TEST(FutureErrorInfo, RefusesBeforeTouchingTheHost) {
    QelRef<FailingCreatorHost> host = FailingCreatorHost::New(Mode::Real);
    QelRef<Trel::ISearchFuture> pending = CreateFuture<Trel::ISearchFuture>(
        TrelImpl::CreateSearchFuture, host.get(), Trel::IID_ISearchFuture);
    QelRef<IQelHostString> message;
    EXPECT_EQ(pending->GetErrorInfo(message.put(), nullptr, nullptr), kQelNotComplete);

    QelRef<Trel::ISearchFuture> complete = FailedFuture(host.get());
    EXPECT_EQ(complete->GetErrorInfo(nullptr, nullptr, nullptr), kQelOk);
    EXPECT_EQ(host->CreateCalls(), 0);

    QelRef<TrelImpl::CSearchFuture> hostless = MakeHostlessFuture<TrelImpl::CSearchFuture>();
    Complete(hostless);
    EXPECT_EQ(hostless->GetErrorInfo(message.put(), nullptr, nullptr), kQelNoHostUnknown);
    EXPECT_FALSE(message);
}

TEST(FutureErrorInfo, AnEmptyFileIsAnEmptyString) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<Trel::ISearchFuture> future = FailedFuture(host.get(), "Zeitüberschreitung", nullptr, 0);
    QelRef<IQelHostString> message;
    QelRef<IQelHostString> file;
    EXPECT_EQ(future->GetErrorInfo(message.put(), file.put(), nullptr), kQelOk);
    EXPECT_EQ(TextOf(message), QByteArray("Zeitüberschreitung"));
    ASSERT_TRUE(file);
    EXPECT_EQ(TextOf(file), QByteArray());
}
