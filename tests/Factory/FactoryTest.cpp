#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/IQelSingleton.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"
#include "tests/Support/CaseTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using TrelImpl::CSearchClient;
using TrelImpl::CSearchClientFactory;

// A factory made through its creator, as the registrar's class factory makes one.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the factory exists, so TearDown must come back to exactly this number. The
        // host is a member that is alive at both moments, so it cancels out whether or not it is
        // counted.
        m_Baseline = GetObjectCount();
        ASSERT_EQ(CSearchClientFactory::Create(m_Host.get(), nullptr,
                                               Trel::IID_ISearchClientFactory, m_Factory.putVoid()),
                  kQelOk);
    }

    void TearDown() override {
        // The factory has to go before the comparison; left to the member's destructor it would
        // still be alive here.
        m_Factory.reset();
        EXPECT_EQ(GetObjectCount(), m_Baseline);
    }

    // The cast holds because m_Host is made by CQelHostUnknown::New and never replaced.
    uint32_t HostReferences() const {
        return static_cast<CQelHostUnknown*>(m_Host.get())->ReferenceCount();
    }

    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    QelRef<Trel::ISearchClientFactory> m_Factory;
    uint32_t m_Baseline = 0;
};

// The expected code also picks the checks: a failure code leads to those that nothing was made, a
// success code to those on the new client.
struct KindCase {
    const char* name;
    int32_t kind;
    QelResult expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

using FactoryKindTest = TrelTest::CaseTable<FactoryTest, KindCase>;

TEST_P(FactoryKindTest, MakesClientsOfTheThreeKindsOnly) {
    const KindCase& c = GetParam();
    // A marker that is compared but never dereferenced: a refused kind must leave the out pointer
    // as it was, not set it to null. This is why a raw pointer is passed first and adopted only on
    // success.
    auto* const untouched = reinterpret_cast<Trel::ISearchClient*>(0x1234);
    Trel::ISearchClient* out = untouched;
    const uint32_t before = GetObjectCount();
    ASSERT_EQ(m_Factory->CreateSearchClient(c.kind, &out), c.expected);
    if (QelFailed(c.expected)) {
        EXPECT_EQ(out, untouched);
        EXPECT_EQ(GetObjectCount(), before);
        return;
    }
    QelRef<Trel::ISearchClient> client = QelRef<Trel::ISearchClient>::Adopt(out);
    EXPECT_EQ(static_cast<CSearchClient*>(out)->GetIndexerKind(), c.kind);
    EXPECT_EQ(client->GetState(), 0u);
}

// Kinds 1 to 3 are accepted; 0 and 4 lie just outside on either side, and -1 stands for negative
// values.
INSTANTIATE_TEST_SUITE_P(Kinds, FactoryKindTest,
                         ::testing::Values(KindCase{"Zero", 0, kQelInvalidArgument},
                                           KindCase{"Bin", 1, kQelOk},
                                           KindCase{"Phonetic", 2, kQelOk},
                                           KindCase{"Search", 3, kQelOk},
                                           KindCase{"Four", 4, kQelInvalidArgument},
                                           KindCase{"Negative", -1, kQelInvalidArgument}),
                         TrelTest::CaseName());

TEST_F(FactoryTest, RefusesANullOutPointer) {
    EXPECT_EQ(m_Factory->CreateSearchClient(1, nullptr), kQelInvalidArgument);
}

TEST_F(FactoryTest, EveryCallMakesADistinctClientThatKeepsTheHostAndOutlivesTheFactory) {
    const uint32_t hostBefore = HostReferences();
    QelRef<Trel::ISearchClient> first;
    QelRef<Trel::ISearchClient> second;
    ASSERT_EQ(m_Factory->CreateSearchClient(1, first.put()), kQelOk);
    ASSERT_EQ(m_Factory->CreateSearchClient(1, second.put()), kQelOk);
    EXPECT_NE(first.get(), second.get());
    // Each client holds one reference on the host. The factory's own is already part of
    // hostBefore.
    EXPECT_EQ(HostReferences(), hostBefore + 2);

    m_Factory.reset();
    EXPECT_EQ(first->GetState(), 0u);
    EXPECT_EQ(HostReferences(), hostBefore + 1); // the factory's own reference went with it
    first.reset();
    second.reset();
    // With the factory's reference gone too, the count ends below where it started: hostBefore +
    // 2, then + 1, then - 1.
    EXPECT_EQ(HostReferences(), hostBefore - 1);
}

TEST_F(FactoryTest, SingletonStateIsStoredForTheHost) {
    QelRef<IQelSingleton> singleton = m_Factory.query<IQelSingleton>(IID_IQelSingleton);
    ASSERT_TRUE(singleton);
    EXPECT_EQ(singleton->GetSingletonState(), 0u);
    EXPECT_EQ(singleton->SetSingletonStateTwo(), kQelOk);
    EXPECT_EQ(singleton->GetSingletonState(), 2u);
    EXPECT_EQ(singleton->SetSingletonStateFour(), kQelOk);
    EXPECT_EQ(singleton->GetSingletonState(), 4u);
    // Going back from 4 to 2 shows that a state replaces the one before; combining the bits would
    // give 6.
    EXPECT_EQ(singleton->SetSingletonStateTwo(), kQelOk);
    QelRef<Trel::ISearchClient> client;
    ASSERT_EQ(m_Factory->CreateSearchClient(2, client.put()), kQelOk);
    EXPECT_EQ(singleton->GetSingletonState(), 2u);
}

TEST_F(FactoryTest, AnswersItsInterfacesThroughOneIdentity) {
    QelRef<IQelUnknown> identity = m_Factory.query<IQelUnknown>(IID_IQelUnknown);
    QelRef<IQelSingleton> singleton = m_Factory.query<IQelSingleton>(IID_IQelSingleton);
    ASSERT_TRUE(identity && singleton);
    // Only the IQelUnknown pointer stands for the object's identity. The next check shows why: the
    // factory interface of the same object has a different address.
    EXPECT_EQ(singleton.query<IQelUnknown>(IID_IQelUnknown).get(), identity.get());
    EXPECT_NE(static_cast<void*>(identity.get()), static_cast<void*>(m_Factory.get()));
    QelResult result = kQelOk;
    EXPECT_FALSE(m_Factory.query<Trel::ISearchClient>(Trel::IID_ISearchClient, &result));
    EXPECT_EQ(result, kQelNoInterface);
}

// An outer unknown that must never be reached: the factory refuses to be aggregated.
class TrapOuter : public IQelUnknown {
public:
    // All three methods raise the same counter, so one comparison with zero covers them. Release
    // counts up as well, so an AddRef and Release pair cannot cancel out unseen.
    QelResult QueryInterface(const QelUID&, void**) override {
        ++calls;
        return kQelNoInterface;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++calls); }
    uint32_t Release() override { return static_cast<uint32_t>(++calls); }
    int calls = 0;
};

TEST_F(FactoryTest, IgnoresAnOuterUnknownAndStaysItsOwnControllingUnknown) {
    TrapOuter outer;
    QelRef<IQelClassFactory> classFactory;
    ASSERT_EQ(CreateClassFactory(CSearchClientFactory::Create, IID_IQelClassFactory,
                                 classFactory.putVoid()),
              kQelOk);
    QelRef<IQelUnknown> inner;
    ASSERT_EQ(classFactory->CreateInstance(m_Host.get(), &outer, IID_IQelUnknown, inner.putVoid()),
              kQelOk);
    QelRef<Trel::ISearchClientFactory> factory =
        inner.query<Trel::ISearchClientFactory>(Trel::IID_ISearchClientFactory);
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory.query<IQelUnknown>(IID_IQelUnknown).get(), inner.get());
    EXPECT_EQ(static_cast<CSearchClientFactory*>(factory.get())->ControllingUnknown(), inner.get());
    // The two references are inner and factory; the temporary made by the identity query above is
    // already released.
    EXPECT_EQ(static_cast<CSearchClientFactory*>(factory.get())->ReferenceCount(), 2u);
    EXPECT_EQ(outer.calls, 0);
}

TEST(FactoryCreate, ANullHostMakesNothing) {
    const uint32_t before = GetObjectCount();
    QelRef<IQelUnknown> made;
    EXPECT_EQ(CSearchClientFactory::Create(nullptr, nullptr, IID_IQelUnknown, made.putVoid()),
              kQelInvalidArgument);
    EXPECT_FALSE(made);
    EXPECT_EQ(GetObjectCount(), before);
}

} // namespace
