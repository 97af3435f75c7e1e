#include "AggregatingObject.h"

#include "Qel/QelComponent.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <string>

constexpr QelUID IID_ITestBase = "1E57BA5E-0000-0000-0100-000000000001"_uid;
constexpr QelUID IID_ITestLeft = "1E57BA5E-0000-0000-0100-000000000002"_uid;
constexpr QelUID IID_ITestRight = "1E57BA5E-0000-0000-0100-000000000003"_uid;

// Two interface chains that meet in one base interface, the shape in which the order of the
// lookup decides which table answers.
struct ITestBase : IQelUnknown {
    virtual int BaseValue() = 0;

protected:
    ~ITestBase() = default;
};
struct ITestLeft : ITestBase {
    virtual int LeftValue() = 0;

protected:
    ~ITestLeft() = default;
};
struct ITestRight : ITestBase {
    virtual int RightValue() = 0;

protected:
    ~ITestRight() = default;
};

template <> struct QelInterfaceTraits<ITestLeft> {
    static constexpr QelUID kIids[] = {IID_ITestLeft, IID_ITestBase};
};
template <> struct QelInterfaceTraits<ITestRight> {
    static constexpr QelUID kIids[] = {IID_ITestRight, IID_ITestBase};
};

namespace {

// A whole component from its class line: the frame supplies the creator, the forwarding and
// the lookup.
class CTestComponent : public QelComponent<CTestComponent, ITestLeft, ITestRight> {
public:
    using QelComponent::QelComponent;

    int BaseValue() override { return 0; }
    int LeftValue() override { return 1; }
    int RightValue() override { return 2; }
};

class QelComponentTest : public ::testing::Test {
protected:
    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    uint32_t m_ObjectsBefore = GetObjectCount();
};

TEST_F(QelComponentTest, AnswersItsClassLineLevelByLevelThenTheIdentity) {
    QelRef<ITestLeft> left;
    ASSERT_EQ(CTestComponent::Create(m_Host.get(), nullptr, IID_ITestLeft, left.putVoid()), kQelOk);
    auto* object = static_cast<CTestComponent*>(left.get());
    EXPECT_EQ(object->ReferenceCount(), 1u);
    const QelUID unknownUid = "1E57BA5E-0000-0000-0909-090909090909"_uid;
    const struct {
        const char* name;
        const QelUID* iid;
        void* expected;
        QelResult result;
    } cases[] = {
        {"own interface", &IID_ITestLeft, static_cast<ITestLeft*>(object), kQelOk},
        {"second interface", &IID_ITestRight, static_cast<ITestRight*>(object), kQelOk},
        // Both chains derive from the base; the first interface of the class line answers.
        {"shared base", &IID_ITestBase, static_cast<ITestLeft*>(object), kQelOk},
        {"identity", &IID_IQelUnknown, object->InnerUnknown(), kQelOk},
        {"not in the class line", &unknownUid, nullptr, kQelNoInterface},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* sentinel = &sentinel;
        void* out = sentinel;
        EXPECT_EQ(left->QueryInterface(*c.iid, &out), c.result);
        EXPECT_EQ(out, c.expected);
        if (out) {
            EXPECT_EQ(object->ReferenceCount(), 2u);
            static_cast<IQelUnknown*>(out)->Release();
        }
        EXPECT_EQ(left->QueryInterface(*c.iid, nullptr), kQelInvalidArgument);
    }
    EXPECT_EQ(object->ReferenceCount(), 1u);
    EXPECT_EQ(GetObjectCount(), m_ObjectsBefore + 1);
    left.reset();
    EXPECT_EQ(GetObjectCount(), m_ObjectsBefore);
}

// Aggregated, every interface counts on the outer object and answers the outer identity; only
// the inner unknown counts on the component itself.
TEST_F(QelComponentTest, AggregatedInterfacesCountOnTheOuterObject) {
    QelRef<AggregatingObject> outer = AggregatingObject::New();
    ASSERT_EQ(
        CTestComponent::Create(m_Host.get(), outer.get(), IID_IQelUnknown, outer->InnerSlot()),
        kQelOk);
    const uint32_t outerCount = outer->ReferenceCount();
    {
        QelRef<ITestRight> right = outer.query<ITestRight>(IID_ITestRight);
        ASSERT_TRUE(right);
        EXPECT_EQ(right->RightValue(), 2);
        EXPECT_EQ(outer->ReferenceCount(), outerCount + 1);
        QelRef<IQelUnknown> identity = right.query<IQelUnknown>(IID_IQelUnknown);
        EXPECT_EQ(identity.get(), static_cast<IQelUnknown*>(outer.get()));
    }
    EXPECT_EQ(outer->ReferenceCount(), outerCount);
    outer->DropInner();
    EXPECT_EQ(GetObjectCount(), m_ObjectsBefore);
}

// A refused unload names the live classes: each by its class name alone, with its count.
TEST_F(QelComponentTest, TheLiveObjectReportNamesEachClassWithoutItsNamespaces) {
    QelRef<ITestLeft> first;
    QelRef<ITestLeft> second;
    ASSERT_EQ(CTestComponent::Create(m_Host.get(), nullptr, IID_ITestLeft, first.putVoid()),
              kQelOk);
    ASSERT_EQ(CTestComponent::Create(m_Host.get(), nullptr, IID_ITestLeft, second.putVoid()),
              kQelOk);
    char report[256];
    EXPECT_NE(std::string(QelLiveObjects::Report(report, sizeof report)).find("CTestComponent=2"),
              std::string::npos)
        << report;
    first.reset();
    second.reset();
    EXPECT_EQ(std::string(QelLiveObjects::Report(report, sizeof report)).find("CTestComponent"),
              std::string::npos)
        << report;
}

} // namespace
