/*
 * Checks the host side of the plug-in framework without loading a module: the component registrar
 * and the object creator, both queried from a CQelHostUnknown. RegistrarTest registers
 * CountedFactory objects, whose public counter and recorded arguments show what the registrar
 * kept, released and passed on. CreatorTest asks the creator for objects by class id and then
 * defines and reads back their contents. The counted objects are plain members or locals that
 * Release does not free, so a test has to end the registrar's references before they go out of
 * scope.
 */
#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelComponentRegistrar.h"
#include "Platform/IQelHostString.h"
#include "Platform/IQelObjectCreator.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr QelUID kComponentA = "0000000A-0000-0000-0000-000000000001"_uid;
constexpr QelUID kComponentB = "0000000B-0000-0000-0000-000000000002"_uid;
constexpr QelUID kClassA = "000C1A55-0000-0000-0000-000000000003"_uid;
constexpr QelUID kSomeInterface = "000005EE-0000-0000-0000-000000000004"_uid;

// A registered object that counts references and remembers the host it was asked to use.
class CountedFactory : public IQelClassFactory {
public:
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        *out = nullptr;
        // One pointer serves both ids, because IQelClassFactory is the only base and its address
        // is also that of its IQelUnknown part. For other ids the caller gets a null pointer and
        // the count stays as it was.
        if (iid != IID_IQelUnknown && iid != IID_IQelClassFactory) {
            return kQelNoInterface;
        }
        *out = static_cast<IQelClassFactory*>(this);
        AddRef();
        return kQelOk;
    }
    // The count starts at 0, not 1, so it equals the references others hold at that moment.
    // Release only counts down and never deletes, which is what lets the object live on the stack
    // or in a fixture.
    uint32_t AddRef() override { return static_cast<uint32_t>(++references); }
    uint32_t Release() override { return static_cast<uint32_t>(--references); }
    QelResult CreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                             void** out) override {
        // Records the arguments and then hands out this same object instead of a new one. A
        // reference to the "created" instance therefore also shows up in the factory's own count.
        lastHost = host;
        lastOuter = outer;
        return QueryInterface(iid, out);
    }

    int references = 0;
    IQelUnknown* lastHost = nullptr;
    // Starts as a non-null marker that is never dereferenced, so that a later nullptr proves
    // CreateInstance ran and was given a null outer object.
    IQelUnknown* lastOuter = reinterpret_cast<IQelUnknown*>(1);
};

// Reads the count through the concrete class, so the reference must hold an object that came from
// CQelHostUnknown::New(), as m_Host does.
uint32_t HostReferences(const QelRef<IQelUnknown>& host) {
    return static_cast<CQelHostUnknown*>(host.get())->ReferenceCount();
}

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Registrar = m_Host.query<IQelComponentRegistrar>(IID_IQelComponentRegistrar);
        ASSERT_TRUE(m_Registrar);
    }

    // Registers m_Factory as component A's class factory and m_Instance as component B's
    // singleton.
    void RegisterFactoryAndSingleton() {
        // Both registrations share kClassA, so the component id alone tells them apart when an
        // instance is requested.
        ASSERT_EQ(m_Registrar->RegisterClassFactory(kComponentA, kClassA, &m_Factory), kQelOk);
        ASSERT_EQ(m_Registrar->RegisterSingletonInstance(kComponentB, kClassA, &m_Instance),
                  kQelOk);
    }

    // What the registrar hands out for `component`, asked for `iid`.
    QelRef<IQelUnknown> Instance(const QelUID& component, const QelUID& iid) {
        // A failed request is recorded but does not stop the test, and the caller then gets an
        // empty reference.
        QelRef<IQelUnknown> instance;
        EXPECT_EQ(m_Registrar->CreateComponentInstance(component, iid, instance.putVoid()), kQelOk);
        return instance;
    }

    // Before the host, so that they outlive what the registrar keeps of them.
    CountedFactory m_Factory;
    CountedFactory m_Instance;
    // Adopt takes over the reference that New() returns without adding another; the expected count
    // of 2 in the first test depends on this. Members are destroyed in reverse order, so
    // m_Registrar goes first, then the host, then the two counted objects.
    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    QelRef<IQelComponentRegistrar> m_Registrar;
};

TEST_F(RegistrarTest, SharesTheHostUnknownsIdentityAndCount) {
    // m_Host holds one reference and m_Registrar the other, 1 + 1 = 2. A registrar with a counter
    // of its own would leave the host at 1.
    EXPECT_EQ(HostReferences(m_Host), 2u);
    EXPECT_EQ(m_Registrar.query<IQelUnknown>(IID_IQelUnknown).get(), m_Host.get());
    EXPECT_TRUE(m_Registrar.query<IQelObjectCreator>(IID_IQelObjectCreator));
}

TEST_F(RegistrarTest, KeepsItsOwnReferencesUntilUnregisterAll) {
    RegisterFactoryAndSingleton();
    EXPECT_EQ(m_Factory.references, 1);
    EXPECT_EQ(m_Instance.references, 1);
    EXPECT_EQ(m_Registrar->UnregisterAll(), kQelOk);
    EXPECT_EQ(m_Factory.references, 0);
    EXPECT_EQ(m_Instance.references, 0);
    // Preset to a non-null address, so that the nullptr expected below shows the failing call
    // cleared it.
    void* out = &m_Factory;
    EXPECT_EQ(m_Registrar->CreateComponentInstance(kComponentA, IID_IQelUnknown, &out),
              kQelClassNotAvailable);
    EXPECT_EQ(out, nullptr);
}

TEST_F(RegistrarTest, ServesFactoriesWithTheHostUnknownAndSingletonsByLookup) {
    RegisterFactoryAndSingleton();
    QelRef<IQelUnknown> made = Instance(kComponentA, IID_IQelUnknown);
    EXPECT_EQ(m_Factory.lastHost, m_Host.get());
    EXPECT_EQ(m_Factory.lastOuter, nullptr);
    QelRef<IQelUnknown> single = Instance(kComponentB, IID_IQelClassFactory);
    EXPECT_EQ(single.get(), static_cast<IQelUnknown*>(&m_Instance));
    EXPECT_EQ(m_Instance.lastHost, nullptr); // a singleton is looked up, never created

    void* out = nullptr;
    // The component is found this time, but CountedFactory does not know the interface, so the
    // result differs from the kQelClassNotAvailable of an unregistered component.
    EXPECT_EQ(m_Registrar->CreateComponentInstance(kComponentB, kSomeInterface, &out),
              kQelNoInterface);
    made.reset();
    single.reset();
    m_Registrar->UnregisterAll();
}

TEST_F(RegistrarTest, TheLatestRegistrationOfAComponentWins) {
    // Unlike the fixture's members, these two locals die before m_Registrar does. UnregisterAll at
    // the end of the test must run first, or the registrar would be left with pointers to
    // destroyed objects.
    CountedFactory first;
    CountedFactory second;
    ASSERT_EQ(m_Registrar->RegisterSingletonInstance(kComponentA, kClassA, &first), kQelOk);
    ASSERT_EQ(m_Registrar->RegisterSingletonInstance(kComponentA, kClassA, &second), kQelOk);
    QelRef<IQelUnknown> found = Instance(kComponentA, IID_IQelUnknown);
    EXPECT_EQ(found.get(), static_cast<IQelUnknown*>(&second));
    // The replaced registration is shadowed, not dropped: its reference stays until UnregisterAll.
    EXPECT_EQ(first.references, 1); // still kept
    found.reset();
    m_Registrar->UnregisterAll();
}

TEST_F(RegistrarTest, RefusesNullArguments) {
    EXPECT_EQ(m_Registrar->RegisterClassFactory(kComponentA, kClassA, nullptr),
              kQelInvalidArgument);
    EXPECT_EQ(m_Registrar->RegisterSingletonInstance(kComponentA, kClassA, nullptr),
              kQelInvalidArgument);
    EXPECT_EQ(m_Registrar->CreateComponentInstance(kComponentA, IID_IQelUnknown, nullptr),
              kQelInvalidArgument);
}

class CreatorTest : public ::testing::Test {
protected:
    template <class I> QelRef<I> Create(const QelUID& classId, const QelUID& iid) {
        QelRef<I> object;
        EXPECT_EQ(m_Creator->CreateObject(classId, nullptr, iid, object.putVoid()), kQelOk);
        return object;
    }

    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    // Initialised from m_Host, so it has to be declared after it.
    QelRef<IQelObjectCreator> m_Creator = m_Host.query<IQelObjectCreator>(IID_IQelObjectCreator);
};

TEST_F(CreatorTest, MakesTheThreeHostClassesAndNothingElse) {
    EXPECT_TRUE(Create<IQelHostString>(CLSID_QelHostString, IID_IQelHostString));
    EXPECT_TRUE(
        Create<IQelPluginDescription>(CLSID_QelPluginDescription, IID_IQelPluginDescription));
    EXPECT_TRUE(Create<IQelComponentDescription>(CLSID_QelComponentDescription,
                                                 IID_IQelComponentDescription));
    // Pointing out at itself gives a non-null start value, so the nullptr check proves that the
    // failing call wrote to it. It is set again before the next call for the same reason.
    void* out = &out;
    EXPECT_EQ(m_Creator->CreateObject(kClassA, nullptr, IID_IQelUnknown, &out),
              kQelClassNotAvailable);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(m_Creator->CreateObject(CLSID_QelPluginDescription, nullptr,
                                      IID_IQelComponentDescription, &out),
              kQelNoInterface);
    EXPECT_EQ(out, nullptr);
    // A non-null outer object asks for aggregation, which is refused even though the class itself
    // can be created.
    EXPECT_EQ(m_Creator->CreateObject(CLSID_QelHostString, m_Host.get(), IID_IQelUnknown, &out),
              kQelNoAggregation);
}

TEST_F(CreatorTest, APluginDescriptionReadsBackWhatWasDefined) {
    auto description =
        Create<IQelPluginDescription>(CLSID_QelPluginDescription, IID_IQelPluginDescription);
    const char16_t* name = nullptr;
    // Before DefinePlugin there is nothing to read, and the getter fails although the out
    // arguments are mostly null. With no attributes, even index 0 is out of range.
    EXPECT_EQ(description->GetPluginDefinition(nullptr, nullptr, nullptr, &name, nullptr, nullptr,
                                               nullptr, nullptr),
              kQelFailed);
    EXPECT_EQ(description->GetPluginAttribute(0, nullptr, nullptr, nullptr, nullptr),
              kQelIndexOutOfRange);

    ASSERT_EQ(description->DefinePlugin(kComponentA, 1, 0, u"Plug", kClassA, u"Maker", 3, 1),
              kQelOk);
    ASSERT_EQ(description->SetPluginAttribute(kComponentB, kClassA, u"first", -1), kQelOk);
    const char16_t* firstText = nullptr;
    ASSERT_EQ(description->GetPluginAttribute(0, nullptr, nullptr, &firstText, nullptr), kQelOk);
    // Adds enough attributes to make growing storage move its elements. The pointer taken from
    // attribute 0 beforehand must still be the one returned afterwards, so callers may keep such
    // text pointers while attributes are added.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(description->SetPluginAttribute(kComponentB, kClassA, u"more", i), kQelOk);
    }
    QelUID pluginId{}, vendorId{};
    // The value 9 is not among the defined numbers, so an output that was left unwritten would
    // show up, even where the expected value is 0.
    uint32_t first = 9, second = 9, third = 9, fourth = 9;
    const char16_t* vendor = nullptr;
    ASSERT_EQ(description->GetPluginDefinition(&pluginId, &first, &second, &name, &vendorId,
                                               &vendor, &third, &fourth),
              kQelOk);
    EXPECT_EQ(pluginId, kComponentA);
    EXPECT_EQ(vendorId, kClassA);
    EXPECT_EQ(std::u16string(name), u"Plug");
    EXPECT_EQ(std::u16string(vendor), u"Maker");
    EXPECT_EQ((std::vector<uint32_t>{first, second, third, fourth}),
              (std::vector<uint32_t>{1, 0, 3, 1}));

    QelUID attributeId{}, typeId{};
    const char16_t* text = nullptr;
    int32_t value = 0;
    ASSERT_EQ(description->GetPluginAttribute(0, &attributeId, &typeId, &text, &value), kQelOk);
    EXPECT_EQ(attributeId, kComponentB);
    EXPECT_EQ(typeId, kClassA);
    EXPECT_EQ(text, firstText); // earlier attributes stay in place
    EXPECT_EQ(std::u16string(text), u"first");
    EXPECT_EQ(value, -1);
    // One "first" and 100 "more" attributes make 101, with valid indexes 0 to 100; 101 is the
    // first index past the end.
    EXPECT_EQ(description->GetPluginAttribute(101, nullptr, nullptr, nullptr, nullptr),
              kQelIndexOutOfRange);
    EXPECT_EQ(description->DefinePlugin(kComponentA, 1, 0, nullptr, kClassA, u"Maker", 3, 1),
              kQelInvalidArgument);
}

TEST_F(CreatorTest, AComponentDescriptionReadsBackWhatWasDefined) {
    auto description = Create<IQelComponentDescription>(CLSID_QelComponentDescription,
                                                        IID_IQelComponentDescription);
    EXPECT_EQ(description->IsDefined(), 0u);
    EXPECT_EQ(description->GetComponentIdentity(nullptr, nullptr, nullptr), kQelFailed);
    EXPECT_EQ(description->GetComponentType(nullptr, nullptr, nullptr), kQelFailed);
    // A null name is refused as a whole: IsDefined still returns 0 afterwards, so no half-filled
    // description remains.
    EXPECT_EQ(description->DefineComponent(kComponentA, kSomeInterface, 1, 0, kClassA, nullptr),
              kQelInvalidArgument);
    EXPECT_EQ(description->IsDefined(), 0u);

    ASSERT_EQ(description->DefineComponent(kComponentA, kSomeInterface, 1, 0, kClassA, u"Name"),
              kQelOk);
    EXPECT_EQ(description->IsDefined(), 1u);
    QelUID componentId{}, classId{}, typeId{};
    const char16_t* name = nullptr;
    uint32_t first = 9, second = 9;
    // What one DefineComponent call stored is read back through two getters: component id, class
    // id and name here, type id and the two numbers below. The three ids differ, so a swapped pair
    // would be noticed.
    ASSERT_EQ(description->GetComponentIdentity(&componentId, &classId, &name), kQelOk);
    ASSERT_EQ(description->GetComponentType(&typeId, &first, &second), kQelOk);
    EXPECT_EQ(componentId, kComponentA);
    EXPECT_EQ(classId, kClassA);
    EXPECT_EQ(typeId, kSomeInterface);
    EXPECT_EQ(std::u16string(name), u"Name");
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u);
}

} // namespace
