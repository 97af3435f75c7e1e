#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

namespace {

class QelIdentity : public ::testing::Test {
protected:
    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());

    QelRef<Trel::ISearchFuture> NewFuture() {
        QelRef<Trel::ISearchFuture> future;
        EXPECT_EQ(TrelImpl::CreateSearchFuture(m_Host.get(), nullptr, Trel::IID_ISearchFuture,
                                               future.putVoid()),
                  kQelOk);
        return future;
    }

    static IQelUnknown* IdentityOf(IQelUnknown* itf) {
        QelRef<IQelUnknown> identity;
        EXPECT_EQ(itf->QueryInterface(IID_IQelUnknown, identity.putVoid()), kQelOk);
        return identity.get();
    }
};

TEST_F(QelIdentity, IdentityIsTheInnerUnknownThroughEveryInterface) {
    QelRef<Trel::ISearchFuture> future = NewFuture();
    QelRef<Trel::ISearchFutureCompletor> completor =
        future.query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor);
    auto* object = static_cast<TrelImpl::CSearchFuture*>(future.get());
    EXPECT_EQ(IdentityOf(future.get()), object->InnerUnknown());
    EXPECT_EQ(IdentityOf(completor.get()), object->InnerUnknown());
    EXPECT_EQ(IdentityOf(object->InnerUnknown()), object->InnerUnknown());
    EXPECT_NE(static_cast<void*>(object->InnerUnknown()), static_cast<void*>(future.get()));

    QelRef<IQelClassFactory> factory;
    ASSERT_EQ(
        CreateClassFactory(TrelImpl::CreateSearchFuture, IID_IQelClassFactory, factory.putVoid()),
        kQelOk);
    auto* factoryObject = static_cast<CQelClassFactory*>(factory.get());
    EXPECT_EQ(IdentityOf(factory.get()), factoryObject->InnerUnknown());
    EXPECT_NE(static_cast<void*>(factoryObject->InnerUnknown()), static_cast<void*>(factory.get()));
}

TEST_F(QelIdentity, RefusalsLeaveOutNullOrUntouched) {
    QelRef<Trel::ISearchFuture> future = NewFuture();
    QelRef<IQelClassFactory> factory;
    ASSERT_EQ(CreateClassFactory(TrelImpl::CreateSearchFuture, IID_IQelUnknown, factory.putVoid()),
              kQelOk);
    const QelUID unknownUid = "12345678-9ABC-DEF0-0102-030405060708"_uid;
    const struct {
        const char* name;
        IQelUnknown* object;
        const QelUID* iid;
    } cases[] = {
        {"future asked for a factory", future.get(), &IID_IQelClassFactory},
        {"future asked for a typed future", future.get(), &Trel::IID_ISearchClientSendXMLFuture},
        {"future asked for a made-up UID", future.get(), &unknownUid},
        {"factory asked for a future", factory.get(), &Trel::IID_ISearchFuture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = &out;
        EXPECT_EQ(c.object->QueryInterface(*c.iid, &out), kQelNoInterface);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(c.object->QueryInterface(*c.iid, nullptr), kQelInvalidArgument);
        EXPECT_EQ(c.object->QueryInterface(IID_IQelUnknown, nullptr), kQelInvalidArgument);
    }
}

// Every interface counts on the one controlling unknown, and only the last Release deletes.
TEST_F(QelIdentity, ReleaseReturnsZeroExactlyOnce) {
    const uint32_t before = GetObjectCount();
    QelRef<Trel::ISearchFuture> future = NewFuture();
    Trel::ISearchFuture* raw = future.detach();
    QelRef<Trel::ISearchFutureCompletor> completor =
        QelRef<Trel::ISearchFuture>(raw).query<Trel::ISearchFutureCompletor>(
            Trel::IID_ISearchFutureCompletor);
    Trel::ISearchFutureCompletor* rawCompletor = completor.detach();
    EXPECT_EQ(GetObjectCount(), before + 1);
    EXPECT_EQ(raw->AddRef(), 3u);
    EXPECT_EQ(rawCompletor->Release(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(GetObjectCount(), before + 1);
    EXPECT_EQ(rawCompletor->Release(), 0u);
    EXPECT_EQ(GetObjectCount(), before);
}

} // namespace
