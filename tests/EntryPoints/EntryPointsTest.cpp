/*
 * Calls the plug-in's C entry points against a fake host and checks the returned code, the out
 * pointer, the calls the host recorded and the references left over. The entry points differ in
 * signature, so the argument and failure tables wrap them in one callable that takes a host and an
 * out pointer. The fixture compares the module's object count before and after each test, so an
 * object that outlives its test makes it fail. Local hosts drop their kept registrations when they
 * are destroyed at the end of the test body, which is before that comparison.
 */
#include "tests/EntryPoints/FixtureHost.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchStringList.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/IQelSingleton.h"
#include "Qel/QelEntryPoints.h"
#include "Qel/QelModule.h"
#include "Qel/TrelSearchClientComponents.h"
#include "tests/Support/CaseTable.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

extern "C" {
// With C linkage the linker matches these functions by name alone. A changed parameter list would
// not show up at link time, so the declarations have to be kept in step with the definitions by
// hand.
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

constexpr QelUID kOtherUid = "12345678-1234-1234-0102-030405060708"_uid;

// A null text becomes a readable value, so a missing name shows up as a failed comparison;
// building a std::u16string from a null pointer would be undefined behaviour.
std::u16string Text(const char16_t* text) {
    return text ? std::u16string(text) : u"(null)";
}

// Collects the debug lines the module writes meanwhile.
class DebugLines {
public:
    // Qt takes a plain function pointer without user data, so the handler finds this object's
    // lists through the statics. That allows one live instance at a time. The statics are set
    // before the handler is installed, so the first message already has somewhere to go.
    DebugLines() {
        s_Lines = &m_Lines;
        s_Categories = &m_Categories;
        m_Previous = qInstallMessageHandler(&DebugLines::Handle);
    }
    // The previous handler comes back before the statics are cleared, so later messages go where
    // they went before this object existed.
    ~DebugLines() {
        qInstallMessageHandler(m_Previous);
        s_Lines = nullptr;
        s_Categories = nullptr;
    }
    // Both lists grow together in the handler: entry i here has its category at entry i of
    // Categories().
    const QStringList& Lines() const { return m_Lines; }
    const QStringList& Categories() const { return m_Categories; }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (s_Lines) {
            s_Lines->append(text);
            // Qt may pass a null category; it is stored as an empty entry so that the two lists
            // keep the same length.
            s_Categories->append(QString::fromUtf8(context.category ? context.category : ""));
        }
    }
    static inline QStringList* s_Lines = nullptr;
    static inline QStringList* s_Categories = nullptr;
    QStringList m_Lines;
    QStringList m_Categories;
    QtMessageHandler m_Previous;
};

// Every test leaves the module as it found it.
class EntryPointsTest : public ::testing::Test {
protected:
    // The baseline is measured rather than taken as zero, so a test answers only for the objects
    // it adds itself.
    void SetUp() override { m_Baseline = GetObjectCount(); }
    void TearDown() override { EXPECT_EQ(GetObjectCount(), m_Baseline); }
    // Objects created since SetUp and not yet destroyed. The subtraction is unsigned, so it is
    // meaningful only while the count has not dropped below the baseline.
    uint32_t Alive() const { return GetObjectCount() - m_Baseline; }

    uint32_t m_Baseline = 0;
};

// --- argument checks ---------------------------------------------------------------------

IQelPluginDescription** AsPlugin(void** out) {
    return reinterpret_cast<IQelPluginDescription**>(out);
}
IQelComponentDescription** AsComponent(void** out) {
    return reinterpret_cast<IQelComponentDescription**>(out);
}

// An entry point as the tables call it: with a host and an out pointer, which an entry point
// that has none leaves alone.
struct EntryPoint {
    std::function<QelResult(IQelUnknown* host, void** out)> call;
    // False tells HostCallFailures not to expect a null out pointer, because the wrapped function
    // never sees it.
    bool hasOut = true;
};

EntryPoint RegisterPlugin() {
    return {[](IQelUnknown* host, void** out) { return QelRegisterPlugin(host, AsPlugin(out)); }};
}

// The index is captured by value, because the callable is stored in a table row and runs long
// after this function has returned.
EntryPoint RegisterComponent(uint32_t index) {
    return {[index](IQelUnknown* host, void** out) {
        return QelRegisterComponent(host, index, AsComponent(out));
    }};
}

// Both ids are copied into the callable; capturing the reference parameters would leave them
// dangling once the row is stored.
EntryPoint GetClassFactory(const QelUID& classId, const QelUID& iid) {
    return {[classId, iid](IQelUnknown* host, void** out) {
        return QelGetClassFactory(host, classId, iid, out);
    }};
}

// Drops the out argument and marks the result as having none, so whatever the caller put there
// survives the call.
EntryPoint HostOnly(QelResult (*entry)(IQelUnknown* host)) {
    return {[entry](IQelUnknown* host, void**) { return entry(host); }, false};
}

enum class Omit { Nothing, Host, Out }; // the argument given as null

struct ArgumentCase {
    const char* name;
    Behaviour behaviour;
    EntryPoint entry;
    Omit omit;
    QelResult expected;
    // True also for rows that omit the out pointer: the entry point gets null, so the test's own
    // variable cannot change.
    bool outUntouched; // else the out pointer must be null afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of the raw bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

using EntryPointArguments = TrelTest::CaseTable<EntryPointsTest, ArgumentCase>;

TEST_P(EntryPointArguments, PointerChecksComeFirst) {
    const ArgumentCase& c = GetParam();
    Host host(c.behaviour);
    // The host's address serves as a non-null marker. If out still equals it afterwards, the entry
    // point did not write there; if out is null, the entry point cleared it.
    void* const sentinel = &host;
    void* out = sentinel;
    IQelUnknown* const givenHost = c.omit == Omit::Host ? nullptr : &host;
    void** const givenOut = c.omit == Omit::Out ? nullptr : &out;
    EXPECT_EQ(c.entry.call(givenHost, givenOut), c.expected);
    if (c.outUntouched) {
        EXPECT_EQ(out, sentinel);
    } else {
        EXPECT_EQ(out, nullptr);
    }
    // A rejected call must leave no reference on the host, on its creator or registrar, or on an
    // object made for the module.
    EXPECT_EQ(host.ObjectReferences(), 0);
    EXPECT_EQ(host.References(), 0);
    EXPECT_EQ(Alive(), 0u);
}

// The three flags are creator available, registrar available and registrar keeps what it is given.
// With Call::None no call is made to fail, so the outcome in last place has no effect.
const Behaviour kNoCreator{false, true, true, Call::None, Outcome::Fail};

// Some rows combine two errors to pin the order of the checks. A null host with index 3 gives
// kQelNullPointer, so the host is checked before the index. Index 3 on a host without a creator
// gives kQelInvalidArgument, while a valid index on that host gives kQelNoInterface in the failure
// table, so the index is checked before the creator is looked up. Class factories are found by
// class id: the component id of the string list is refused. Only the row with the wrong interface
// expects the out pointer to be cleared.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryPointArguments,
    ::testing::Values(
        ArgumentCase{"PluginNullHost", {}, RegisterPlugin(), Omit::Host, kQelNullPointer, true},
        ArgumentCase{"PluginNullOut", {}, RegisterPlugin(), Omit::Out, kQelNullPointer, true},
        ArgumentCase{
            "ComponentNullHostIndex3", {}, RegisterComponent(3), Omit::Host, kQelNullPointer, true},
        ArgumentCase{
            "ComponentNullOut", {}, RegisterComponent(0), Omit::Out, kQelNullPointer, true},
        ArgumentCase{"ComponentIndex3WithoutCreator", kNoCreator, RegisterComponent(3),
                     Omit::Nothing, kQelInvalidArgument, true},
        ArgumentCase{"ComponentIndexMax",
                     {},
                     RegisterComponent(0xFFFFFFFFu),
                     Omit::Nothing,
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ClassFactoryNullHost",
                     {},
                     GetClassFactory(kSearchStringListClassId, IID_IQelClassFactory),
                     Omit::Host,
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ClassFactoryNullOut",
                     {},
                     GetClassFactory(kSearchStringListClassId, IID_IQelClassFactory),
                     Omit::Out,
                     kQelInvalidArgument,
                     true},
        ArgumentCase{"ClassFactoryOfComponent0",
                     {},
                     GetClassFactory(kSearchClientFactoryClassId, IID_IQelClassFactory),
                     Omit::Nothing,
                     kQelClassNotAvailable,
                     true},
        ArgumentCase{"ClassFactoryOfComponent1",
                     {},
                     GetClassFactory(kSearchClientFactorySingletonClassId, IID_IQelClassFactory),
                     Omit::Nothing,
                     kQelClassNotAvailable,
                     true},
        ArgumentCase{"ClassFactoryByComponentId",
                     {},
                     GetClassFactory(kSearchStringListComponentId, IID_IQelClassFactory),
                     Omit::Nothing,
                     kQelClassNotAvailable,
                     true},
        ArgumentCase{"ClassFactoryOtherInterface",
                     {},
                     GetClassFactory(kSearchStringListClassId, Trel::IID_ISearchStringList),
                     Omit::Nothing,
                     kQelNoInterface,
                     false},
        ArgumentCase{"CanUnloadNowNullHost",
                     {},
                     HostOnly(QelCanUnloadNow),
                     Omit::Host,
                     kQelInvalidArgument,
                     true},
        ArgumentCase{
            "StartupNullHost", {}, HostOnly(QelStartup), Omit::Host, kQelInvalidArgument, true},
        ArgumentCase{"ShutdownNullHost", {}, HostOnly(QelShutdown), Omit::Host, kQelOk, true}),
    TrelTest::CaseName());

// --- what the plug-in tells the host -------------------------------------------------------

TEST_F(EntryPointsTest, RegisterPluginDefinesThePluginThenItsComponentGroup) {
    Host host;
    // Declared after the host on purpose: the host owns the description object, so this reference
    // has to be released before the host is destroyed. The other tests keep the same order.
    QelRef<IQelPluginDescription> description;
    ASSERT_EQ(QelRegisterPlugin(&host, description.put()), kQelOk);
    ASSERT_TRUE(description);
    // The order matters as well as the names. Interface lookups and CreateObject are not logged by
    // the fake host, so just these two calls appear.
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
    // The count falls from 1 to 0 but the object stays in the host's list, which is why it can
    // still be asked for its references.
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
    // These compare addresses, not characters. Equal pointers from two separate calls show that
    // the text is not built anew for each registration.
    EXPECT_EQ(host.plugins[0].name, host.plugins[1].name);
    EXPECT_EQ(host.attributes[0].text, host.attributes[1].text);
}

// The expected ids are written out as strings rather than taken from the module's constants, so a
// changed constant is noticed here.
struct ComponentCase {
    uint32_t index;
    const char* componentId;
    const char* classId;
    const char16_t* name;
};

void PrintTo(const ComponentCase& c, std::ostream* os) {
    *os << "index " << c.index;
}

using RegisterComponentRows = TrelTest::CaseTable<EntryPointsTest, ComponentCase>;

TEST_P(RegisterComponentRows, DescribesTheRowOfItsIndex) {
    const ComponentCase& c = GetParam();
    Host host;
    QelRef<IQelComponentDescription> description;
    ASSERT_EQ(QelRegisterComponent(&host, c.index, description.put()), kQelOk);
    ASSERT_TRUE(description);
    // One call must define one component; a loop over the whole table inside the entry point would
    // give three entries.
    ASSERT_EQ(host.components.size(), 1u);
    const Fixture::ComponentDefinition& d = host.components[0];
    EXPECT_EQ(QelUIDToString(d.componentId), c.componentId);
    EXPECT_EQ(QelUIDToString(d.typeId), "{EC66EC80-6986-11D5-9BA2-8DB4B42DFD37}");
    EXPECT_EQ(d.first, 1u);
    EXPECT_EQ(d.second, 0u);
    EXPECT_EQ(QelUIDToString(d.classId), c.classId);
    EXPECT_EQ(Text(d.name), c.name);
    // The one remaining reference is the description held above. A creator that was not released
    // would make it 2.
    EXPECT_EQ(host.ObjectReferences(), 1);
}

// Rows 0 and 1 share the name SearchClientFactory, so only their ids tell them apart. Without a
// name generator GoogleTest numbers these cases, and PrintTo adds the index.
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

struct FailureCase {
    const char* name;
    EntryPoint entry;
    Behaviour behaviour;
    QelResult expected;
    // Counted even when the registrar does not keep the object, so it can be higher than
    // leftAlive.
    uint32_t registered; // registrations the host accepted
    uint32_t leftAlive;  // components the registrar keeps alive
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

using HostCallFailures = TrelTest::CaseTable<EntryPointsTest, FailureCase>;

// Runs one entry point against a host that misbehaves in one way, then checks that the code
// reaches the caller and that references taken before the failure were given back.
TEST_P(HostCallFailures, EndTheEntryPointAndReleaseWhatWasObtained) {
    const FailureCase& c = GetParam();
    Host host(c.behaviour);
    // Starts out non-null, so the null check below proves that a failing entry point clears its
    // out pointer.
    void* out = &host;
    EXPECT_EQ(c.entry.call(&host, &out), c.expected);
    if (c.entry.hasOut) {
        EXPECT_EQ(out, nullptr);
    }
    // Checked before UnregisterAll, while the registrar still holds what it accepted; afterwards
    // nothing would be left to count as alive.
    EXPECT_EQ(static_cast<uint32_t>(host.registrations), c.registered);
    EXPECT_EQ(Alive(), c.leftAlive);
    // Only what the registrar keeps still holds the host's objects or the host unknown.
    host.UnregisterAll();
    EXPECT_EQ(host.ObjectReferences(), 0);
    EXPECT_EQ(host.References(), 0);
}

// The entry points that ask the host for something.
const EntryPoint kPlugin = RegisterPlugin();
// Index 1 is valid, so these rows get past the index check and reach the host calls they are
// about.
const EntryPoint kComponent = RegisterComponent(1);
const EntryPoint kStartup = HostOnly(QelStartup);

// Creator and registrar are both present and registrations are kept, so the chosen call is the
// only thing that goes wrong.
Behaviour Failing(Call call, Outcome outcome) {
    return Behaviour{true, true, true, call, outcome};
}

// Start-up succeeds without registering anything when the registrar is absent or its lookup fails,
// but a lookup that reports success with a null pointer gives kQelNullPointer. The class factory
// is registered first and is not taken back when the singleton is refused: that row expects 1
// registration and 1 object alive. A registrar that keeps nothing accepts 2 and leaves 0 alive,
// since start-up drops its own references. An ordinary exception becomes kQelUnexpected, while a
// thrown result code is passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, HostCallFailures,
    ::testing::Values(
        FailureCase{"PluginWithoutCreator", kPlugin, kNoCreator, kQelNoInterface, 0, 0},
        FailureCase{"PluginCreatorLookupFails", kPlugin, Failing(Call::QueryCreator, Outcome::Fail),
                    kHostFailure, 0, 0},
        FailureCase{"PluginCreatorLookupNull", kPlugin, Failing(Call::QueryCreator, Outcome::Null),
                    kQelNullPointer, 0, 0},
        FailureCase{"PluginCreateObjectFails", kPlugin, Failing(Call::CreateObject, Outcome::Fail),
                    kHostFailure, 0, 0},
        FailureCase{"PluginCreateObjectNull", kPlugin, Failing(Call::CreateObject, Outcome::Null),
                    kQelNullPointer, 0, 0},
        FailureCase{"PluginDefineFails", kPlugin, Failing(Call::DefinePlugin, Outcome::Fail),
                    kHostFailure, 0, 0},
        FailureCase{"PluginAttributeFails", kPlugin,
                    Failing(Call::SetPluginAttribute, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"PluginDefineThrows", kPlugin, Failing(Call::DefinePlugin, Outcome::Throw),
                    kQelUnexpected, 0, 0},
        FailureCase{"PluginAttributeThrowsACode", kPlugin,
                    Failing(Call::SetPluginAttribute, Outcome::ThrowCode), kHostFailure, 0, 0},
        FailureCase{"ComponentWithoutCreator", kComponent, kNoCreator, kQelNoInterface, 0, 0},
        FailureCase{"ComponentCreateObjectFails", kComponent,
                    Failing(Call::CreateObject, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"ComponentCreateObjectNull", kComponent,
                    Failing(Call::CreateObject, Outcome::Null), kQelNullPointer, 0, 0},
        FailureCase{"ComponentDefineFails", kComponent,
                    Failing(Call::DefineComponent, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"ComponentDefineThrows", kComponent,
                    Failing(Call::DefineComponent, Outcome::Throw), kQelUnexpected, 0, 0},
        FailureCase{"StartupWithoutRegistrar", kStartup,
                    Behaviour{true, false, true, Call::None, Outcome::Fail}, kQelOk, 0, 0},
        FailureCase{"StartupRegistrarLookupFails", kStartup,
                    Failing(Call::QueryRegistrar, Outcome::Fail), kQelOk, 0, 0},
        FailureCase{"StartupRegistrarLookupNull", kStartup,
                    Failing(Call::QueryRegistrar, Outcome::Null), kQelNullPointer, 0, 0},
        FailureCase{"StartupClassFactoryRefused", kStartup,
                    Failing(Call::RegisterClassFactory, Outcome::Fail), kHostFailure, 0, 0},
        FailureCase{"StartupSingletonRefused", kStartup,
                    Failing(Call::RegisterSingleton, Outcome::Fail), kHostFailure, 1, 1},
        FailureCase{"StartupSingletonThrows", kStartup,
                    Failing(Call::RegisterSingleton, Outcome::Throw), kQelUnexpected, 1, 1},
        FailureCase{"StartupRegistrarKeepsNothing", kStartup,
                    Behaviour{true, true, false, Call::None, Outcome::Fail}, kQelOk, 2, 0}),
    TrelTest::CaseName());

// --- start-up, class factories and unloading ---------------------------------------------------

TEST_F(EntryPointsTest, StartupRegistersAClassFactoryAndASingletonEveryTime) {
    Host host;
    ASSERT_EQ(QelStartup(&host), kQelOk);
    // A second start-up is not recognised as a repeat: it registers two new objects, which makes
    // four alive in total.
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
    // The null second argument means no aggregation, so the factory is asked for a standalone
    // object.
    ASSERT_EQ(host.factories[0]->CreateInstance(&host, nullptr, Trel::IID_ISearchClientFactory,
                                                made.putVoid()),
              kQelOk);
    EXPECT_NE(made.get(), singleton.get());
    made.reset();
    // This reference has to go before the check at the end: it would keep the singleton alive, and
    // with it the singleton's reference on the host, even after UnregisterAll.
    singleton.reset();
    host.UnregisterAll();
    EXPECT_EQ(host.References(), 0);
}

TEST_F(EntryPointsTest, CanUnloadOnlyAfterTheHostReleasedBothRegistrations) {
    Host host;
    // Nothing has been registered yet, so the module may go. The same call is repeated after each
    // step below to show which release changes the answer.
    EXPECT_EQ(QelCanUnloadNow(&host), kQelOk);
    ASSERT_EQ(QelStartup(&host), kQelOk);
    {
        // The capture is limited to this block, so messages from the later unload queries are not
        // collected.
        DebugLines debug;
        EXPECT_EQ(QelCanUnloadNow(&host), kQelFailed);
        // An assertion rather than an expectation, because the checks below index entry 0.
        ASSERT_EQ(debug.Lines().size(), 1);
        EXPECT_EQ(debug.Categories().value(0), QStringLiteral("trel.search.module"));
        // The report names what is alive, so a leaking host sees what it forgot.
        EXPECT_TRUE(debug.Lines()[0].contains(QStringLiteral("CQelClassFactory=1")))
            << debug.Lines()[0].toStdString();
        EXPECT_TRUE(debug.Lines()[0].contains(QStringLiteral("CSearchClientFactory=1")))
            << debug.Lines()[0].toStdString();
    }
    // The lists are cleared one at a time instead of through UnregisterAll, to show that the
    // singleton alone is enough to keep the module loaded.
    host.factories.clear();
    EXPECT_EQ(QelCanUnloadNow(&host), kQelFailed);
    host.singletons.clear();
    EXPECT_EQ(QelCanUnloadNow(&host), kQelOk);
}

TEST_F(EntryPointsTest, ShutdownDoesNothingHoweverOften) {
    Host host;
    ASSERT_EQ(QelStartup(&host), kQelOk);
    // Taken after start-up, so the loop would reveal a shutdown that released or created anything.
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

using StringListClassFactory = TrelTest::CaseTable<EntryPointsTest, ClassFactoryCase>;

// Either interface id must lead to the same usable factory: whatever comes back is asked for
// IQelClassFactory before it is used.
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
    // One class factory and one list. The two references named answer and factory share an object,
    // so they count once.
    EXPECT_EQ(Alive(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, StringListClassFactory,
                         ::testing::Values(ClassFactoryCase{"ClassFactory", IID_IQelClassFactory},
                                           ClassFactoryCase{"Unknown", IID_IQelUnknown}),
                         TrelTest::CaseName());

} // namespace
