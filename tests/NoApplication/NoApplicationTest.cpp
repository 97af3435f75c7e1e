// A host process that never makes a Qt application object: it loads the built module through
// the loader, runs every kind of request against the bin indexer, shuts the client down and
// unloads the module. This program has a main of its own, so nothing here may rely on
// QCoreApplication (its folder comes from argv[0], its log lines go to standard error).

#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Interfaces/ISearchStringList.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/QelRef.h"
#include "Qel/TrelSearchClientComponents.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/QelPluginLoader.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Utf16.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

using TrelTest::Utf16;

constexpr uint32_t kWaitMs = 20000;

QString g_BinDir; // the folder of this program, beside the module and the services

void AwaitSuccess(Trel::ISearchFuture* future, const char* what) {
    ASSERT_TRUE(future) << what;
    ASSERT_EQ(future->WaitFor(kWaitMs), kQelOk) << what;
    EXPECT_EQ(future->GetResultCode(), kQelOk) << what;
}

void WriteBin(const QString& folder, const QString& name, const QString& clips) {
    QFile file(QDir(folder).filePath(name + QStringLiteral(".bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(clips.toUtf8());
}

QString HostText(IQelHostString* text) {
    return QString::fromUtf8(QelHostStringText(text));
}

class NoApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        ASSERT_EQ(m_Loader.Load(QDir(g_BinDir).filePath(QStringLiteral("TrelSearchClient"))),
                  kQelOk)
            << m_Loader.ErrorString().toStdString();
    }

    QelRef<Trel::ISearchClient> Client() {
        QelRef<Trel::ISearchClientFactory> factory;
        EXPECT_EQ(m_Loader.CreateComponentInstance(kSearchClientFactorySingletonComponentId,
                                                   Trel::IID_ISearchClientFactory,
                                                   factory.putVoid()),
                  kQelOk);
        QelRef<Trel::ISearchClient> client;
        if (factory) {
            EXPECT_EQ(factory->CreateSearchClient(1, client.put()), kQelOk);
        }
        return client;
    }

    QelRef<Trel::ISearchStringList> StringList() {
        QelRef<IQelClassFactory> lists;
        EXPECT_EQ(m_Loader.GetClassFactory(kSearchStringListClassId, IID_IQelClassFactory,
                                           lists.putVoid()),
                  kQelOk);
        QelRef<Trel::ISearchStringList> list;
        if (lists) {
            EXPECT_EQ(lists->CreateInstance(m_Loader.HostUnknown(), nullptr,
                                            Trel::IID_ISearchStringList, list.putVoid()),
                      kQelOk);
        }
        return list;
    }

    QelPluginLoader m_Loader;
};

// Every request kind, start to end, in a process whose Qt has no application object; the
// module says once that it provides its own, and the process still has none of the host's.
TEST_F(NoApplicationTest, EveryRequestKindWorksAndTheModuleUnloads) {
    const QString project = QDir::temp().filePath(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(project));
    WriteBin(project, QStringLiteral("Coast"), QStringLiteral("Sunrise over the bay\t1\tsun\n"));

    TrelTest::LogCapture log;
    QelRef<Trel::ISearchClient> client = Client();
    ASSERT_TRUE(client);
    QelRef<Trel::ISearchFuture> future;
    ASSERT_EQ(client->Initialize(future.put()), kQelOk);
    AwaitSuccess(future.get(), "Initialize");
    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.filter(QStringLiteral("application object")).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();

    const QString database = QDir(project).filePath(QStringLiteral(".db"));
    ASSERT_EQ(client->SetProjectRoots(Utf16(project), Utf16(database), u"", future.put()), kQelOk);
    AwaitSuccess(future.get(), "SetProjectRoots");

    ASSERT_EQ(client->FindMob("sun", 1, future.put()), kQelOk);
    AwaitSuccess(future.get(), "FindMob");
    {
        auto found =
            future.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture);
        ASSERT_TRUE(found);
        uint32_t count = 0;
        ASSERT_EQ(found->GetResultCount(&count), kQelOk);
        ASSERT_EQ(count, 1u);
        QelRef<IQelHostString> value;
        uint16_t kind = 0;
        ASSERT_EQ(found->GetResult(0, &kind, value.put()), kQelOk);
        EXPECT_EQ(HostText(value.get()), QStringLiteral("Coast/Sunrise over the bay"));
    }

    ASSERT_EQ(client->GetIndexStats(true, future.put()), kQelOk);
    AwaitSuccess(future.get(), "GetIndexStats");
    {
        auto stats = future.query<Trel::ISearchClientGetIndexStatsFuture>(
            Trel::IID_ISearchClientGetIndexStatsFuture);
        ASSERT_TRUE(stats);
        uint32_t bins = 0;
        ASSERT_EQ(stats->GetBinCount(&bins), kQelOk);
        EXPECT_EQ(bins, 1u);
    }

    ASSERT_EQ(client->SetProperty("Colour", "blue", future.put()), kQelOk);
    AwaitSuccess(future.get(), "SetProperty");
    auto bins = StringList();
    ASSERT_TRUE(bins);
    ASSERT_EQ(bins->AddString(u"Coast"), kQelOk);
    ASSERT_EQ(client->SetHostBins(bins.get(), u"studio", future.put()), kQelOk);
    AwaitSuccess(future.get(), "SetHostBins");
    bins.reset();

    ASSERT_EQ(client->GetProperty("Colour", future.put()), kQelOk);
    AwaitSuccess(future.get(), "GetProperty");
    {
        auto property = future.query<Trel::ISearchClientGetPropertyFuture>(
            Trel::IID_ISearchClientGetPropertyFuture);
        ASSERT_TRUE(property);
        QelRef<IQelHostString> value;
        ASSERT_EQ(property->GetValue(value.put(), 0), kQelOk);
        EXPECT_EQ(HostText(value.get()), QStringLiteral("blue"));
    }

    const std::string xml = "<ZentSearchMessage MessageID=\"" +
                            std::to_string(client->GetNextRequestId()) +
                            "\" Action=\"GetProperty\"><Property>Host</Property>"
                            "</ZentSearchMessage>";
    ASSERT_EQ(client->SendXML(xml.c_str(), static_cast<uint32_t>(xml.size()), future.put()),
              kQelOk);
    AwaitSuccess(future.get(), "SendXML");
    {
        auto raw =
            future.query<Trel::ISearchClientSendXMLFuture>(Trel::IID_ISearchClientSendXMLFuture);
        ASSERT_TRUE(raw);
        QelRef<IQelHostString> reply;
        ASSERT_EQ(raw->TakeReply(reply.put()), kQelOk);
        EXPECT_TRUE(HostText(reply.get()).contains(QStringLiteral("studio")))
            << HostText(reply.get()).toStdString();
    }

    ASSERT_EQ(client->SendAction("GetStats", future.put()), kQelOk);
    AwaitSuccess(future.get(), "SendAction");
    ASSERT_EQ(client->SendCancel(future.put()), kQelOk);
    AwaitSuccess(future.get(), "SendCancel");

    ASSERT_EQ(client->Shutdown(future.put()), kQelOk);
    AwaitSuccess(future.get(), "Shutdown");
    future.reset();
    client.reset();
    EXPECT_EQ(m_Loader.Unload(), kQelOk) << m_Loader.ErrorString().toStdString();
#if defined(TREL_MODULE_STAYS_LOADED)
    // A DLL that has started threads stays in the process (Windows cannot wait for threads
    // while it unloads one), and so does the object it made.
    EXPECT_NE(QCoreApplication::instance(), nullptr);
#else
    // The module's own object ends with the module.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
#endif
}

} // namespace

// Gives the process a private TMPDIR as the shared test main does, without its application
// object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    g_BinDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/trel-test-XXXXXX"));
    if (!scratch.isValid()) {
        return 2;
    }
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
        qputenv(variable, QFile::encodeName(scratch.path()));
    }
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    return RUN_ALL_TESTS();
}
