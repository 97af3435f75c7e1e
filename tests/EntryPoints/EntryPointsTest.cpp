#include "tests/EntryPoints/FixtureHost.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchStringList.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/IQelSingleton.h"
#include "Qel/QelEntryPoints.h"
#include "Qel/QelModule.h"
#include "Qel/TrelSearchClientComponents.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

extern "C" {
QelResult QelRegisterPlugin(IQelUnknown* host, IQelPluginDescription** out);
QelResult QelRegisterComponent(IQelUnknown* host, uint32_t index, IQelComponentDescription** out);
QelResult QelGetClassFactory(IQelUnknown* host, const QelUID& classId, const QelUID& iid,
                             void** out);
QelResult QelCanUnloadNow(IQelUnknown* host);
QelResult QelStartup(IQelUnknown* host);
QelResult QelShutdown(IQelUnknown* host);
}

namespace {

using Fixture::Behaviour;
using Fixture::Call;
using Fixture::Host;
using Fixture::kHostFailure;
using Fixture::Outcome;

constexpr QelUID kOtherUid = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

std::u16string Text(const char16_t* text) {
    return text ? std::u16string(text) : u"(null)";
}

// Collects the debug lines the module writes meanwhile.
class DebugLines {
public:
    DebugLines() {
        s_Lines = &m_Lines;
        m_Previous = qInstallMessageHandler(&DebugLines::Handle);
    }
    ~DebugLines() {
        qInstallMessageHandler(m_Previous);
        s_Lines = nullptr;
    }
    const QStringList& Lines() const { return m_Lines; }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (s_Lines) {
            s_Lines->append(text);
        }
    }
    static inline QStringList* s_Lines = nullptr;
    QStringList m_Lines;
    QtMessageHandler m_Previous;
};

// Every test leaves the module as it found it.
class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override { m_Baseline = GetObjectCount(); }
    void TearDown() override { EXPECT_EQ(GetObjectCount(), m_Baseline); }
    uint32_t Alive() const { return GetObjectCount() - m_Baseline; }

    uint32_t m_Baseline = 0;
};

// --- argument checks ---------------------------------------------------------------------

struct ArgumentCase {
    const char* name;
    Behaviour behaviour;
    std::function<QelResult(Host*, void** out)> call;
    QelResult expected;
    bool outUntouched; // else the out pointer must be null afterwards
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryPointArguments : public EntryPointsTest,
                            public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(EntryPointArguments, PointerChecksComeFirst) {
    const ArgumentCase& c = GetParam();
    Host host(c.behaviour);
    void* const sentinel = &host;
    void* out = sentinel;
    EXPECT_EQ(c.call(&host, &out), c.expected);
    if (c.outUntouched) {
        EXPECT_EQ(out, sentinel);
    } else {
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(host.ObjectReferences(), 0);
    EXPECT_EQ(host.References(), 0);
    EXPECT_EQ(Alive(), 0u);
}

IQelPluginDescription** AsPlugin(void** out) {
    return reinterpret_cast<IQelPluginDescription**>(out);
}
IQelComponentDescription** AsComponent(void** out) {
    return reinterpret_cast<IQelComponentDescription**>(out);
}

const Behaviour kNoCreator{false, true, true, Call::None, Outcome::Fail};

INSTANTIATE_TEST_SUITE_P(
    Table, EntryPointArguments,
    ::testing::Values(
        ArgumentCase{"PluginNullHost",
                     {},
                     [](Host*, void** out) { return QelRegisterPlugin(nullptr, AsPlugin(out)); },
                     kQelNullPointer,
                     true},
        ArgumentCase{"PluginNullOut",
                     {},
                     [](Host* h, void**) { return QelRegisterPlugin(h, nullptr); },
                     kQelNullPointer,
                     true},
        ArgumentCase{
            "ComponentNullHostIndex3",
            {},
            [](Host*, void** out) { return QelRegisterComponent(nullptr, 3, AsComponent(out)); },
            kQelNullPointer,
            true},
        ArgumentCase{"ComponentNullOut",
                     {},
                     [](Host* h, void**) { return QelRegisterComponent(h, 0, nullptr); },
                     kQelNullPointer,
                     true},
        ArgumentCase{
            "ComponentIndex3WithoutCreator", kNoCreator,
            [](Host* h, void** out) { return QelRegisterComponent(h, 3, AsComponent(out)); },
            kQelInvalidArgument, true},
        ArgumentCase{"ComponentIndexMax",
                     {},
                     [](Host* h, void** out) {
                         return QelRegisterComponent(h, 0xFFFFFFFFu, AsComponent(out));
                     },
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ClassFactoryNullHost",
                     {},
                     [](Host*, void** out) {
                         return QelGetClassFactory(nullptr, kSearchStringListClassId,
                                                   IID_IQelClassFactory, out);
                     },
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ClassFactoryNullOut",
                     {},
                     [](Host* h, void**) {
                         return QelGetClassFactory(h, kSearchStringListClassId,
                                                   IID_IQelClassFactory, nullptr);
                     },
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ClassFactoryOfComponent0",
                     {},
                     [](Host* h, void** out) {
                         return QelGetClassFactory(h, kSearchClientFactoryClassId,
                                                   IID_IQelClassFactory, out);
                     },
                     kQelClassNotAvailable,
                     true},
        ArgumentCase{"ClassFactoryOfComponent1",
                     {},
                     [](Host* h, void** out) {
                         return QelGetClassFactory(h, kSearchClientFactorySingletonClassId,
                                                   IID_IQelClassFactory, out);
                     },
                     kQelClassNotAvailable,
                     true},
        ArgumentCase{"ClassFactoryByComponentId",
                     {},
                     [](Host* h, void** out) {
                         return QelGetClassFactory(h, kSearchStringListComponentId,
                                                   IID_IQelClassFactory, out);
                     },
                     kQelClassNotAvailable,
                     true},
        ArgumentCase{"ClassFactoryOtherInterface",
                     {},
                     [](Host* h, void** out) {
                         return QelGetClassFactory(h, kSearchStringListClassId,
                                                   Trel::IID_ISearchStringList, out);
                     },
                     kQelNoInterface,
                     false},
        ArgumentCase{"CanUnloadNowNullHost",
                     {},
                     [](Host*, void**) { return QelCanUnloadNow(nullptr); },
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"StartupNullHost",
                     {},
                     [](Host*, void**) { return QelStartup(nullptr); },
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ShutdownNullHost",
                     {},
                     [](Host*, void**) { return QelShutdown(nullptr); },
                     kQelOk,
                     true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- what the plug-in tells the host -------------------------------------------------------

TEST_F(EntryPointsTest, RegisterPluginDefinesThePluginThenItsComponentGroup) {
    Host host;
    QelRef<IQelPluginDescription> description;
    ASSERT_EQ(QelRegisterPlugin(&host, description.put()), kQelOk);
    ASSERT_TRUE(description);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"DefinePlugin", "SetPluginAttribute"}));
    ASSERT_EQ(host.plugins.size(), 1u);
    const Fixture::PluginDefinition& p = host.plugins[0];
    EXPECT_EQ(p.pluginId, kTrelSearchPluginId);
    EXPECT_EQ(QelUIDToString(p.pluginId), "{93716FAF-72FC-4A2E-AA5F-B633C65FEEF0}");
    EXPECT_EQ(p.first, 1u);
    EXPECT_EQ(p.second, 0u);
    EXPECT_EQ(Text(p.name), u"Search Client Plugin");
    EXPECT_EQ(QelUIDToString(p.vendorId), "{DF2947D5-F74D-453C-A792-7D769D4568A1}");
    EXPECT_EQ(Text(p.vendorName), u"Zent Orm");
    EXPECT_EQ(p.third, 3u);
    EXPECT_EQ(p.fourth, 1u);
    ASSERT_EQ(host.attributes.size(), 1u);
    const Fixture::PluginAttribute& a = host.attributes[0];
    EXPECT_EQ(QelUIDToString(a.attributeId), "{3C099C4A-7FD2-11D6-9AEF-00306542A024}");
    EXPECT_EQ(QelUIDToString(a.typeId), "{40C6B9BA-7103-11D6-BB30-0030658A6504}");
    EXPECT_EQ(Text(a.text), u"Search Client Components");
    EXPECT_EQ(a.value, -1);
    // The caller holds the only reference; the creator was let go.
    EXPECT_EQ(host.ObjectReferences(), 1);
    description.reset();
    EXPECT_EQ(host.ObjectReferences(), 0);
}

TEST_F(EntryPointsTest, TheTextsLiveInTheModuleAndStayPut) {
    Host host;
    QelRef<IQelPluginDescription> first;
    QelRef<IQelPluginDescription> second;
    ASSERT_EQ(QelRegisterPlugin(&host, first.put()), kQelOk);
    ASSERT_EQ(QelRegisterPlugin(&host, second.put()), kQelOk);
    ASSERT_EQ(host.plugins.size(), 2u);
    EXPECT_EQ(host.plugins[0].name, host.plugins[1].name);
    EXPECT_EQ(host.attributes[0].text, host.attributes[1].text);
}

struct ComponentCase {
    uint32_t index;
    const char* componentId;
    const char* classId;
    const char16_t* name;
};

void PrintTo(const ComponentCase& c, std::ostream* os) {
    *os << "index " << c.index;
}

class RegisterComponentRows : public EntryPointsTest,
                              public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(RegisterComponentRows, DescribesTheRowOfItsIndex) {
    const ComponentCase& c = GetParam();
    Host host;
    QelRef<IQelComponentDescription> description;
    ASSERT_EQ(QelRegisterComponent(&host, c.index, description.put()), kQelOk);
    ASSERT_TRUE(description);
    ASSERT_EQ(host.components.size(), 1u);
    const Fixture::ComponentDefinition& d = host.components[0];
    EXPECT_EQ(QelUIDToString(d.componentId), c.componentId);
    EXPECT_EQ(QelUIDToString(d.typeId), "{EC66EC80-6986-11D5-9BA2-8DB4B42DFD37}");
    EXPECT_EQ(d.first, 1u);
    EXPECT_EQ(d.second, 0u);
    EXPECT_EQ(QelUIDToString(d.classId), c.classId);
    EXPECT_EQ(Text(d.name), c.name);
    EXPECT_EQ(host.ObjectReferences(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Components, RegisterComponentRows,
    ::testing::Values(
        ComponentCase{0, "{69B07AB1-3952-499C-AA0E-A3E1DB6C9046}",
                      "{D6D5CB7D-C243-4436-BEC3-E17962BB050B}", u"SearchClientFactory"},
        ComponentCase{1, "{DD171BA0-C4DB-4A6C-A295-B43F9166CFFE}",
                      "{BB5B2E6E-E0F0-45CA-8973-F8E5970A1391}", u"SearchClientFactory"},
        ComponentCase{2, "{587AA7E8-98CC-4697-BA1C-56519FF81AC9}",
                      "{4108C6CB-70C7-43DC-BE30-A39C64B14445}", u"SearchStringList"}));

// --- host calls that fail --------------------------------------------------------------------

enum class Entry { Plugin, Component, Startup };

struct FailureCase {
    const char* name;
    Entry entry;
    Behaviour behaviour;
    QelResult expected;
    uint32_t registered; // registrations the host accepted
    uint32_t leftAlive;  // components the registrar keeps alive
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class HostCallFailures : public EntryPointsTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HostCallFailures, EndTheEntryPointAndReleaseWhatWasObtained) {
    const FailureCase& c = GetParam();
    Host host(c.behaviour);
    void* out = &host;
    QelResult result = kQelOk;
    switch (c.entry) {
    case Entry::Plugin:
        result = QelRegisterPlugin(&host, AsPlugin(&out));
        break;
    case Entry::Component:
        result = QelRegisterComponent(&host, 1, AsComponent(&out));
        break;
    case Entry::Startup:
        out = nullptr;
        result = QelStartup(&host);
        break;
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(host.registrations), c.registered);
    EXPECT_EQ(Alive(), c.leftAlive);
    // Only what the registrar keeps still holds the host's objects or the host unknown.
    host.UnregisterAll();
    EXPECT_EQ(host.ObjectReferences(), 0);
    EXPECT_EQ(host.References(), 0);
}

Behaviour Failing(Call call, Outcome outcome) {
    return Behaviour{true, true, true, call, outcome};
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostCallFailures,
    ::testing::Values(
        FailureCase{"PluginWithoutCreator", Entry::Plugin, kNoCreator, kQelNoInterface, 0, 0},
        FailureCase{"PluginCreatorLookupFails", Entry::Plugin,
                    Failing(Call::QueryCreator, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"PluginCreatorLookupNull", Entry::Plugin,
                    Failing(Call::QueryCreator, Outcome::Null), kQelNullPointer, 0, 0},
        FailureCase{"PluginCreateObjectFails", Entry::Plugin,
                    Failing(Call::CreateObject, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"PluginCreateObjectNull", Entry::Plugin,
                    Failing(Call::CreateObject, Outcome::Null), kQelNullPointer, 0, 0},
        FailureCase{"PluginDefineFails", Entry::Plugin, Failing(Call::DefinePlugin, Outcome::Fail),
                    kHostFailure, 0, 0},
        FailureCase{"PluginAttributeFails", Entry::Plugin,
                    Failing(Call::SetPluginAttribute, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"PluginDefineThrows", Entry::Plugin,
                    Failing(Call::DefinePlugin, Outcome::Throw), kQelUnexpected, 0, 0},
        FailureCase{"PluginAttributeThrowsACode", Entry::Plugin,
                    Failing(Call::SetPluginAttribute, Outcome::ThrowCode), kHostFailure, 0, 0},
        FailureCase{"ComponentWithoutCreator", Entry::Component, kNoCreator, kQelNoInterface, 0, 0},
        FailureCase{"ComponentCreateObjectFails", Entry::Component,
                    Failing(Call::CreateObject, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"ComponentCreateObjectNull", Entry::Component,
                    Failing(Call::CreateObject, Outcome::Null), kQelNullPointer, 0, 0},
        FailureCase{"ComponentDefineFails", Entry::Component,
                    Failing(Call::DefineComponent, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"ComponentDefineThrows", Entry::Component,
                    Failing(Call::DefineComponent, Outcome::Throw), kQelUnexpected, 0, 0},
        FailureCase{"StartupWithoutRegistrar", Entry::Startup,
                    Behaviour{true, false, true, Call::None, Outcome::Fail}, kQelOk, 0, 0},
        FailureCase{"StartupRegistrarLookupFails", Entry::Startup,
                    Failing(Call::QueryRegistrar, Outcome::Fail), kQelOk, 0, 0},
        FailureCase{"StartupRegistrarLookupNull", Entry::Startup,
                    Failing(Call::QueryRegistrar, Outcome::Null), kQelNullPointer, 0, 0},
        FailureCase{"StartupClassFactoryRefused", Entry::Startup,
                    Failing(Call::RegisterClassFactory, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"StartupSingletonRefused", Entry::Startup,
                    Failing(Call::RegisterSingleton, Outcome::Fail), kHostFailure, 1, 1},
        FailureCase{"StartupSingletonThrows", Entry::Startup,
                    Failing(Call::RegisterSingleton, Outcome::Throw), kQelUnexpected, 1, 1},
        FailureCase{"StartupRegistrarKeepsNothing", Entry::Startup,
                    Behaviour{true, true, false, Call::None, Outcome::Fail}, kQelOk, 2, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- start-up, class factories and unloading ---------------------------------------------------

TEST_F(EntryPointsTest, StartupRegistersAClassFactoryAndASingletonEveryTime) {
    Host host;
    ASSERT_EQ(QelStartup(&host), kQelOk);
    ASSERT_EQ(QelStartup(&host), kQelOk);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"RegisterClassFactory", "RegisterSingletonInstance",
                                        "RegisterClassFactory", "RegisterSingletonInstance"}));
    ASSERT_EQ(host.factories.size(), 2u);
    ASSERT_EQ(host.singletons.size(), 2u);
    EXPECT_NE(host.factories[0].get(), host.factories[1].get());
    EXPECT_NE(host.singletons[0].get(), host.singletons[1].get());
    EXPECT_EQ(Alive(), 4u);
    EXPECT_EQ(host.References(), 2); // each singleton keeps the host unknown

    // The singleton is a complete factory; the class factory makes more of them.
    QelRef<Trel::ISearchClientFactory> singleton =
        host.singletons[0].query<Trel::ISearchClientFactory>(Trel::IID_ISearchClientFactory);
    ASSERT_TRUE(singleton);
    EXPECT_TRUE(host.singletons[0].query<IQelSingleton>(IID_IQelSingleton));
    QelRef<Trel::ISearchClientFactory> made;
    ASSERT_EQ(host.factories[0]->CreateInstance(&host, nullptr, Trel::IID_ISearchClientFactory,
                                                made.putVoid()),
              kQelOk);
    EXPECT_NE(made.get(), singleton.get());
    made.reset();
    singleton.reset();
    host.UnregisterAll();
    EXPECT_EQ(host.References(), 0);
}

TEST_F(EntryPointsTest, CanUnloadOnlyAfterTheHostReleasedBothRegistrations) {
    Host host;
    EXPECT_EQ(QelCanUnloadNow(&host), kQelOk);
    ASSERT_EQ(QelStartup(&host), kQelOk);
    {
        DebugLines debug;
        EXPECT_EQ(QelCanUnloadNow(&host), kQelFailed);
        ASSERT_EQ(debug.Lines().size(), 1);
        // The report names what is alive, so a leaking host sees what it forgot.
        EXPECT_TRUE(debug.Lines()[0].contains(QStringLiteral("CQelClassFactory=1")))
            << debug.Lines()[0].toStdString();
        EXPECT_TRUE(debug.Lines()[0].contains(QStringLiteral("CSearchClientFactory=1")))
            << debug.Lines()[0].toStdString();
    }
    host.factories.clear();
    EXPECT_EQ(QelCanUnloadNow(&host), kQelFailed);
    host.singletons.clear();
    EXPECT_EQ(QelCanUnloadNow(&host), kQelOk);
}

TEST_F(EntryPointsTest, ShutdownDoesNothingHoweverOften) {
    Host host;
    ASSERT_EQ(QelStartup(&host), kQelOk);
    const uint32_t alive = Alive();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QelShutdown(&host), kQelOk);
    }
    EXPECT_EQ(Alive(), alive);
    host.UnregisterAll();
}

struct ClassFactoryCase {
    const char* name;
    QelUID iid;
};

void PrintTo(const ClassFactoryCase& c, std::ostream* os) {
    *os << c.name;
}

class StringListClassFactory : public EntryPointsTest,
                               public ::testing::WithParamInterface<ClassFactoryCase> {};

TEST_P(StringListClassFactory, MakesStringListsForTheHostItIsGiven) {
    Host host;
    QelRef<IQelUnknown> answer;
    ASSERT_EQ(QelGetClassFactory(&host, kSearchStringListClassId, GetParam().iid, answer.putVoid()),
              kQelOk);
    EXPECT_EQ(host.References(), 0); // the class factory keeps no host
    QelRef<IQelClassFactory> factory = answer.query<IQelClassFactory>(IID_IQelClassFactory);
    ASSERT_TRUE(factory);
    QelRef<Trel::ISearchStringList> list;
    ASSERT_EQ(factory->CreateInstance(&host, nullptr, Trel::IID_ISearchStringList, list.putVoid()),
              kQelOk);
    EXPECT_EQ(list->AddString(u"Bin 1"), kQelOk);
    EXPECT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(Alive(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, StringListClassFactory,
                         ::testing::Values(ClassFactoryCase{"ClassFactory", IID_IQelClassFactory},
                                           ClassFactoryCase{"Unknown", IID_IQelUnknown}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
