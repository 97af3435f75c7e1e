/*
 * Loads the real search client module through QelPluginLoader and checks its descriptions, its
 * components, its refusal to unload while in use, and a whole search. The fixture loads the module
 * before each test body and requires a successful unload afterwards, so a component reference that
 * outlives the body fails the test. Factory goes through the registrar by component id, while
 * StringList uses the module's class factory by class id. The search test writes bin files, then
 * initialises a client, sets the project roots, searches, reads statistics and shuts down, waiting
 * on a future after each request.
 */
#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/QelRef.h"
#include "Qel/TrelSearchClientComponents.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/QelPluginLoader.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Support/Utf16.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>

namespace {

using TrelTest::Utf16;

constexpr uint32_t kWaitMs = 20000;

// The name has no file suffix, so finding the actual library file is left to Load.
QString ModulePath() {
    return QDir(TrelTest::ServiceBinDir()).filePath(QStringLiteral("TrelSearchClient"));
}

// A loaded module, unloaded again by each test itself.
class PluginLoaderTest : public ::testing::Test {
protected:
    // If this fails, the test body is skipped but TearDown still runs. Error() is evaluated only
    // on failure, after Load has set the text.
    void SetUp() override { ASSERT_EQ(m_Loader.Load(ModulePath()), kQelOk) << Error(); }

    // Runs after the test body's locals are destroyed and before m_Loader is, so references held
    // in locals are gone by now. A reference kept in a fixture member would still block the
    // unload.
    void TearDown() override {
        EXPECT_EQ(m_Loader.Unload(), kQelOk) << Error();
        EXPECT_FALSE(m_Loader.IsLoaded());
    }

    std::string Error() const { return m_Loader.ErrorString().toStdString(); }

    QelRef<Trel::ISearchClientFactory> Factory(const QelUID& componentId) {
        QelRef<Trel::ISearchClientFactory> factory;
        EXPECT_EQ(m_Loader.CreateComponentInstance(componentId, Trel::IID_ISearchClientFactory,
                                                   factory.putVoid()),
                  kQelOk);
        return factory;
    }

    QelRef<Trel::ISearchStringList> StringList() {
        // This class factory reference ends when the function returns, so the list is the one
        // object the caller keeps alive. The unload test relies on that.
        QelRef<IQelClassFactory> lists;
        EXPECT_EQ(m_Loader.GetClassFactory(kSearchStringListClassId, IID_IQelClassFactory,
                                           lists.putVoid()),
                  kQelOk);
        QelRef<Trel::ISearchStringList> list;
        // The expectation above does not stop the function, so a missing factory must be caught
        // here before it is used.
        if (lists) {
            EXPECT_EQ(lists->CreateInstance(m_Loader.HostUnknown(), nullptr,
                                            Trel::IID_ISearchStringList, list.putVoid()),
                      kQelOk);
        }
        return list;
    }

    QelPluginLoader m_Loader;
};

TEST_F(PluginLoaderTest, ReadsTheDescriptionsTheModuleGave) {
    const char16_t* name = nullptr;
    uint32_t components = 0;
    // The component count is the seventh argument of the definition; the remaining outputs are
    // passed as null because they are not needed.
    ASSERT_EQ(m_Loader.PluginDescription()->GetPluginDefinition(
                  nullptr, nullptr, nullptr, &name, nullptr, nullptr, &components, nullptr),
              kQelOk);
    EXPECT_EQ(std::u16string(name), u"Search Client Plugin");
    ASSERT_EQ(m_Loader.ComponentCount(), components);
    ASSERT_EQ(components, 3u);
    const std::u16string names[] = {u"SearchClientFactory", u"SearchClientFactory",
                                    u"SearchStringList"};
    // The first two components share the name SearchClientFactory, so only their ids tell them
    // apart. The order of both arrays is the order in which the loader must list the components.
    const QelUID ids[] = {kSearchClientFactoryComponentId, kSearchClientFactorySingletonComponentId,
                          kSearchStringListComponentId};
    for (uint32_t i = 0; i < components; ++i) {
        QelUID componentId{};
        const char16_t* componentName = nullptr;
        ASSERT_EQ(m_Loader.ComponentDescription(i)->GetComponentIdentity(&componentId, nullptr,
                                                                         &componentName),
                  kQelOk);
        EXPECT_EQ(componentId, ids[i]);
        EXPECT_EQ(std::u16string(componentName), names[i]);
    }
    // With three components the valid indexes are 0 to 2, and the first one past the end yields
    // null.
    EXPECT_EQ(m_Loader.ComponentDescription(3), nullptr);
}

TEST_F(PluginLoaderTest, TheRegistrarServesTheSingletonAndFreshFactories) {
    auto single = Factory(kSearchClientFactorySingletonComponentId);
    auto again = Factory(kSearchClientFactorySingletonComponentId);
    auto fresh = Factory(kSearchClientFactoryComponentId);
    auto another = Factory(kSearchClientFactoryComponentId);
    ASSERT_TRUE(single && again && fresh && another);
    // All four references are still held here, so two different objects cannot share an address
    // and the pointer comparisons are meaningful.
    EXPECT_EQ(single.get(), again.get());
    EXPECT_NE(fresh.get(), another.get());
    EXPECT_NE(fresh.get(), single.get());
    // String lists come only from the module's own class factory.
    QelRef<IQelUnknown> none;
    // The string list has a component description, as the test above shows, yet the registrar does
    // not serve it.
    EXPECT_EQ(m_Loader.CreateComponentInstance(kSearchStringListComponentId, IID_IQelUnknown,
                                               none.putVoid()),
              kQelClassNotAvailable);
    auto list = StringList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->AddString(u"Bin"), kQelOk);
}

// Qt's message handler is a plain function that cannot carry state, so the target list is reached
// through this global. It points to a test's local list while messages are being collected and is
// null otherwise.
QStringList* g_Messages = nullptr;

void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_Messages) {
        g_Messages->append(text);
    }
}

TEST_F(PluginLoaderTest, StaysLoadedWhileAComponentLivesAndSaysWhichOne) {
    auto list = StringList();
    ASSERT_TRUE(list);
    EXPECT_EQ(m_Loader.CanUnloadNow(), kQelFailed);
    QStringList messages;
    g_Messages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(&CollectMessage);
    // The result is stored and checked only after the old handler is back. A failing assertion
    // returns at once, and the handler must not be left pointing to the local list.
    const QelResult unloaded = m_Loader.Unload(50);
    qInstallMessageHandler(previous);
    g_Messages = nullptr;
    EXPECT_EQ(unloaded, kQelFailed);
    // Only the last refusal is reported, naming the class that is still alive.
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("CSearchStringList=1")))
        << messages[0].toStdString();
    EXPECT_TRUE(m_Loader.IsLoaded());
    EXPECT_TRUE(m_Loader.ErrorString().contains(QStringLiteral("live components")));
    // Releasing the last component is enough for the module to agree to unload, and TearDown needs
    // that too.
    list.reset();
    EXPECT_EQ(m_Loader.CanUnloadNow(), kQelOk);
}

// Uses no fixture, because the loader has to start out empty. One loader goes through both
// failures and then loads the real module, so a failed Load must leave it usable.
TEST(PluginLoader, RefusesWhatIsNotAModuleWithTheSixEntryPoints) {
    QelPluginLoader loader;
    EXPECT_EQ(loader.Load(QDir::temp().filePath(QStringLiteral("NoSuchModule"))), kQelFailed);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_FALSE(loader.ErrorString().isEmpty());
    // The host framework's own library is a shared library, but no plug-in.
    EXPECT_EQ(loader.Load(QDir(TrelTest::ServiceBinDir()).filePath(QStringLiteral("QelHost"))),
              kQelFailed);
    EXPECT_FALSE(loader.IsLoaded());
    // The text shows that the library was opened and then rejected for its missing functions,
    // unlike the first case, where there was no file.
    EXPECT_TRUE(loader.ErrorString().contains(QStringLiteral("entry points")))
        << loader.ErrorString().toStdString();
    ASSERT_EQ(loader.Load(ModulePath()), kQelOk);
    // A second Load is refused while a module is loaded, and the first one stays in place, as the
    // successful Unload shows.
    EXPECT_EQ(loader.Load(ModulePath()), kQelFailed);
    EXPECT_EQ(loader.Unload(), kQelOk);
}

// --- end to end ------------------------------------------------------------------------------

void WriteBin(const QString& folder, const QString& name, const QStringList& clips) {
    QFile file(QDir(folder).filePath(name + QStringLiteral(".bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(clips.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void AwaitSuccess(Trel::ISearchFuture* future, const char* what) {
    ASSERT_TRUE(future) << what;
    // WaitFor tells only whether the request finished in time; whether it succeeded is in the
    // result code, checked separately.
    ASSERT_EQ(future->WaitFor(kWaitMs), kQelOk) << what;
    EXPECT_EQ(future->GetResultCode(), kQelOk) << what;
}

TEST_F(PluginLoaderTest, SearchesAProjectThroughTheBinIndexer) {
#if !defined(TREL_HAVE_SERVICES)
    GTEST_SKIP() << "the stand-in indexer services are not part of this build";
#endif
    const QString project = QDir::temp().filePath(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(project));
    WriteBin(project, QStringLiteral("Coast"),
             {QStringLiteral("Sunrise over the bay\t1\tthe sun comes up"),
              QStringLiteral("Gulls\t0\t")});
    WriteBin(project, QStringLiteral("Town"), {QStringLiteral("Sunset market\t1\tlights")});

    auto factory = Factory(kSearchClientFactorySingletonComponentId);
    ASSERT_TRUE(factory);
    QelRef<Trel::ISearchClient> client;
    ASSERT_EQ(factory->CreateSearchClient(1, client.put()), kQelOk);
    // Reused for each request, so the result of one must be awaited and read before the next call
    // replaces it.
    QelRef<Trel::ISearchFuture> future;
    QCoreApplication* const hostApplication = QCoreApplication::instance();
    {
        // A host's own application object serves the module as it stands.
        TrelTest::LogCapture log;
        ASSERT_EQ(client->Initialize(future.put()), kQelOk);
        AwaitSuccess(future.get(), "Initialize");
        EXPECT_TRUE(log.Lines().filter(QStringLiteral("application object")).isEmpty());
    }
    EXPECT_EQ(QCoreApplication::instance(), hostApplication);
    const QString database = QDir(project).filePath(QStringLiteral(".db"));
    ASSERT_EQ(client->SetProjectRoots(Utf16(project), Utf16(database), u"", future.put()), kQelOk);
    AwaitSuccess(future.get(), "SetProjectRoots");

    // "sun" matches "Sunrise over the bay" and "Sunset market" despite the capital letter, but not
    // "Gulls". Results are expected as bin name, slash, clip name, with Coast before Town.
    ASSERT_EQ(client->FindMob("sun", 1, future.put()), kQelOk);
    AwaitSuccess(future.get(), "FindMob");
    auto found =
        future.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture);
    ASSERT_TRUE(found);
    uint32_t count = 0;
    ASSERT_EQ(found->GetResultCount(&count), kQelOk);
    QStringList clips;
    for (uint32_t i = 0; i < count; ++i) {
        QelRef<IQelHostString> value;
        uint16_t kind = 0;
        ASSERT_EQ(found->GetResult(i, &kind, value.put()), kQelOk);
        EXPECT_EQ(kind, 1u);
        clips << QString::fromUtf8(QelHostStringText(value.get()));
    }
    EXPECT_EQ(clips, (QStringList{QStringLiteral("Coast/Sunrise over the bay"),
                                  QStringLiteral("Town/Sunset market")}));
    // A queried interface is a second reference to the same future, so it has to be dropped as
    // well before that future can go away.
    found.reset();

    ASSERT_EQ(client->GetIndexStats(false, future.put()), kQelOk);
    AwaitSuccess(future.get(), "GetIndexStats");
    auto stats = future.query<Trel::ISearchClientGetIndexStatsFuture>(
        Trel::IID_ISearchClientGetIndexStatsFuture);
    ASSERT_TRUE(stats);
    ASSERT_EQ(stats->GetBinCount(&count), kQelOk);
    EXPECT_EQ(count, 2u);
    const char16_t* bin = nullptr;
    uint32_t audio = 0;
    ASSERT_EQ(stats->GetBinStats(0, &bin, &audio, nullptr), kQelOk);
    EXPECT_EQ(std::u16string(bin), u"Coast");
    // Coast has two clips, with 1 and 0 in their second fields, and the expected audio number is
    // 1.
    EXPECT_EQ(audio, 1u);
    stats.reset();

    // Shutdown also completes through a future, which is awaited before the client and factory are
    // released.
    ASSERT_EQ(client->Shutdown(future.put()), kQelOk);
    AwaitSuccess(future.get(), "Shutdown");
    future.reset();
    client.reset();
    factory.reset();
    // TearDown checks that the module now unloads.
}

} // namespace
