#include "AggregatingObject.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

class QelClassFactory : public ::testing::Test {
protected:
    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    QelRef<IQelClassFactory> m_Factory = NewFactory(TrelImpl::CreateSearchFuture);
    uint32_t m_ObjectsBefore = GetObjectCount();

    static QelRef<IQelClassFactory> NewFactory(QelCreateInstanceFn creator) {
        QelRef<IQelClassFactory> factory;
        EXPECT_EQ(CreateClassFactory(creator, IID_IQelClassFactory, factory.putVoid()), kQelOk);
        return factory;
    }
};

// The aggregated future counts its interfaces on the outer object and answers IQelUnknown
// with the outer object's identity; only the inner unknown keeps the future itself alive.
TEST_F(QelClassFactory, AggregatesThroughTheInnerUnknown) {
    QelRef<AggregatingObject> outer = AggregatingObject::New();
    ASSERT_EQ(
        m_Factory->CreateInstance(m_Host.get(), outer.get(), IID_IQelUnknown, outer->InnerSlot()),
        kQelOk);
    EXPECT_EQ(GetObjectCount(), m_ObjectsBefore + 1);
    const uint32_t outerCount = outer->ReferenceCount();
    {
        QelRef<Trel::ISearchFuture> future =
            outer.query<Trel::ISearchFuture>(Trel::IID_ISearchFuture);
        ASSERT_TRUE(future);
        EXPECT_EQ(outer->ReferenceCount(), outerCount + 1);
        QelRef<IQelUnknown> identity = future.query<IQelUnknown>(IID_IQelUnknown);
        EXPECT_EQ(identity.get(), static_cast<IQelUnknown*>(outer.get()));
        EXPECT_NE(identity.get(), outer->Inner());
    }
    EXPECT_EQ(outer->ReferenceCount(), outerCount);
    outer->DropInner();
    EXPECT_EQ(GetObjectCount(), m_ObjectsBefore);
}

TEST_F(QelClassFactory, CreateInstanceChecksInOrder) {
    QelRef<AggregatingObject> outer = AggregatingObject::New();
    CQelClassFactory* creatorless = new CQelClassFactory(nullptr);
    creatorless->InternalAddRef();
    QelLiveObjects::Created(typeid(CQelClassFactory));
    QelRef<IQelClassFactory> noCreator = QelRef<IQelClassFactory>::Adopt(creatorless);
    const uint32_t objectsBefore = GetObjectCount();
    void* sentinel = &sentinel;
    const struct {
        const char* name;
        IQelClassFactory* factory;
        IQelUnknown* host;
        IQelUnknown* outer;
        const QelUID* iid;
        bool out;
        QelResult expected;
    } cases[] = {
        {"no creator comes first", noCreator.get(), nullptr, outer.get(), &Trel::IID_ISearchFuture,
         false, kQelUnexpected},
        {"null host", m_Factory.get(), nullptr, nullptr, &Trel::IID_ISearchFuture, true,
         kQelInvalidArgument},
        {"null out", m_Factory.get(), m_Host.get(), nullptr, &Trel::IID_ISearchFuture, false,
         kQelInvalidArgument},
        {"aggregation asking for a future", m_Factory.get(), m_Host.get(), outer.get(),
         &Trel::IID_ISearchFuture, true, kQelNoAggregation},
        {"aggregation asking for a completor", m_Factory.get(), m_Host.get(), outer.get(),
         &Trel::IID_IFutureCompletor, true, kQelNoAggregation},
        {"no such interface", m_Factory.get(), m_Host.get(), nullptr, &IID_IQelClassFactory, true,
         kQelNoInterface},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = sentinel;
        EXPECT_EQ(c.factory->CreateInstance(c.host, c.outer, *c.iid, c.out ? &out : nullptr),
                  c.expected);
        if (c.out && c.expected != kQelUnexpected && c.host) {
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(GetObjectCount(), objectsBefore);
    }
}

TEST_F(QelClassFactory, CreateClassFactoryAnswersOnlyItsTwoInterfaces) {
    const struct {
        const char* name;
        QelCreateInstanceFn creator;
        const QelUID* iid;
        bool out;
        QelResult expected;
    } cases[] = {
        {"class factory", TrelImpl::CreateSearchFuture, &IID_IQelClassFactory, true, kQelOk},
        {"unknown", TrelImpl::CreateSearchFuture, &IID_IQelUnknown, true, kQelOk},
        {"other interface", TrelImpl::CreateSearchFuture, &Trel::IID_ISearchFuture, true,
         kQelNoInterface},
        {"null creator", nullptr, &IID_IQelClassFactory, true, kQelInvalidArgument},
        {"null out", TrelImpl::CreateSearchFuture, &IID_IQelClassFactory, false,
         kQelInvalidArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QelRef<IQelUnknown> factory;
        EXPECT_EQ(CreateClassFactory(c.creator, *c.iid, c.out ? factory.putVoid() : nullptr),
                  c.expected);
        EXPECT_EQ(static_cast<bool>(factory), c.expected == kQelOk);
        EXPECT_EQ(GetObjectCount(), m_ObjectsBefore + (factory ? 1 : 0));
    }
}

} // namespace
