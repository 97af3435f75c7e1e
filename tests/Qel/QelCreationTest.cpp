#include "CThrowingComponent.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Qel/QelCreateInstance.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// Set to make the next non-throwing allocation on this thread fail, as it would when memory
// runs out.
thread_local bool t_FailNextNothrowNew = false;

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_FailNextNothrowNew) {
        t_FailNextNothrowNew = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

struct Creator {
    const char* name;
    QelCreateInstanceFn create;
};

const Creator kCreators[] = {
    {"CreateSearchFuture", TrelImpl::CreateSearchFuture},
    {"CreateFindMobFuture", TrelImpl::CreateFindMobFuture},
    {"CreateGetIndexStatsFuture", TrelImpl::CreateGetIndexStatsFuture},
    {"CreateGetPropertyFuture", TrelImpl::CreateGetPropertyFuture},
    {"CreateSendXMLFuture", TrelImpl::CreateSendXMLFuture},
};

class QelCreation : public ::testing::Test {
protected:
    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
};

TEST_F(QelCreation, FailuresLeaveNothingAlive) {
    const uint32_t before = GetObjectCount();
    for (const Creator& creator : kCreators) {
        SCOPED_TRACE(creator.name);
        void* out = &out;
        EXPECT_EQ(creator.create(nullptr, nullptr, Trel::IID_ISearchFuture, &out),
                  kQelInvalidArgument);
        EXPECT_EQ(out, nullptr);

        out = &out;
        EXPECT_EQ(creator.create(m_Host.get(), nullptr, IID_IQelClassFactory, &out),
                  kQelNoInterface);
        EXPECT_EQ(out, nullptr);

        out = &out;
        t_FailNextNothrowNew = true;
        EXPECT_EQ(creator.create(m_Host.get(), nullptr, Trel::IID_ISearchFuture, &out),
                  kQelOutOfMemory);
        EXPECT_FALSE(t_FailNextNothrowNew) << "the creator allocates without throwing";
        EXPECT_EQ(out, nullptr);

        EXPECT_EQ(creator.create(m_Host.get(), nullptr, Trel::IID_ISearchFuture, nullptr),
                  kQelInvalidArgument);
        EXPECT_EQ(GetObjectCount(), before);
    }
}

TEST_F(QelCreation, AThrowingConstructorFreesTheObjectAndPassesTheException) {
    const uint32_t before = GetObjectCount();
    void* out = &out;
    EXPECT_THROW(
        QelCreateInstance<CThrowingComponent>(m_Host.get(), nullptr, IID_IQelUnknown, &out),
        std::runtime_error);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GetObjectCount(), before);
}

TEST_F(QelCreation, TheCallerHoldsTheOnlyReference) {
    const uint32_t before = GetObjectCount();
    for (const Creator& creator : kCreators) {
        SCOPED_TRACE(creator.name);
        IQelUnknown* identity = nullptr;
        ASSERT_EQ(creator.create(m_Host.get(), nullptr, IID_IQelUnknown,
                                 reinterpret_cast<void**>(&identity)),
                  kQelOk);
        EXPECT_EQ(GetObjectCount(), before + 1);
        EXPECT_EQ(identity->Release(), 0u);
        EXPECT_EQ(GetObjectCount(), before);
    }
}

} // namespace
