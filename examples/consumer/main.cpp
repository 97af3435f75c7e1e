// A host of its own for the search client plug-in, built against an install: it loads the
// module with libQelHost's loader, starts a bin indexer client on a project folder (the
// service is started from beside libTrelPlatform), searches the project's bins once, shuts the
// client down and unloads the module.
//
//   trel-consumer PROJECT_FOLDER QUERY [MODULE]
//
// Prints "found: N" and one clip per line. Exits 0 when every step succeeded, 1 when one
// failed (named on standard error with its result code), 2 on wrong arguments.

#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Qel/QelRef.h"
#include "Qel/TrelSearchClientComponents.h"
#include "StandIns/Host/QelPluginLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int32_t kBinIndexer = 1;
constexpr uint16_t kScopeBins = 0x1;
constexpr uint32_t kWaitMs = 30000;
constexpr const char* kDatabaseFolder = ".db";

// A step that failed, with the code it failed with.
struct StepFailed {
    const char* step;
    QelResult code;
};

void Check(QelResult code, const char* step) {
    if (QelFailed(code)) {
        throw StepFailed{step, code};
    }
}

// Waits for the request to complete (a wait that runs out fails with its own code) and
// takes its result.
void Await(Trel::ISearchFuture* future, const char* step) {
    Check(future->WaitFor(kWaitMs), step);
    Check(future->GetResultCode(), step);
}

const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

void PrintResults(Trel::ISearchClientFindMobFuture* found) {
    uint32_t count = 0;
    Check(found->GetResultCount(&count), "reading the result count");
    std::printf("found: %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t kind = 0;
        QelRef<IQelHostString> clip;
        Check(found->GetResult(i, &kind, clip.put()), "reading a result");
        const char* bytes = nullptr;
        uint32_t length = 0;
        Check(clip->GetText(&bytes, &length), "reading a clip's name");
        std::printf("%u %.*s\n", kind, static_cast<int>(length), bytes);
    }
}

// One client's life: start it, give it the project, search, shut it down. Every reference
// is released on return, so the module can unload afterwards.
void Search(QelPluginLoader& loader, const QString& project, const QByteArray& query) {
    QelRef<Trel::ISearchClientFactory> factory;
    Check(loader.CreateComponentInstance(kSearchClientFactorySingletonComponentId,
                                         Trel::IID_ISearchClientFactory, factory.putVoid()),
          "obtaining the search client factory");
    QelRef<Trel::ISearchClient> client;
    Check(factory->CreateSearchClient(kBinIndexer, client.put()), "creating a client");

    QelRef<Trel::ISearchFuture> started;
    Check(client->Initialize(started.put()), "starting the client");
    Await(started.get(), "starting the indexer service");

    const QString root = QFileInfo(project).absoluteFilePath();
    const QString database = QDir(root).filePath(QString::fromLatin1(kDatabaseFolder));
    const QString noProjectUid;
    QelRef<Trel::ISearchFuture> rooted;
    Check(client->SetProjectRoots(Utf16(root), Utf16(database), Utf16(noProjectUid), rooted.put()),
          "setting the project root");
    Await(rooted.get(), "setting the project root");

    QelRef<Trel::ISearchFuture> searched;
    Check(client->FindMob(query.constData(), kScopeBins, searched.put()), "searching");
    Await(searched.get(), "searching");
    QelResult asked = kQelOk;
    const QelRef<Trel::ISearchClientFindMobFuture> found =
        searched.query<Trel::ISearchClientFindMobFuture>(Trel::IID_ISearchClientFindMobFuture,
                                                         &asked);
    Check(asked, "reading the search results");
    PrintResults(found.get());

    QelRef<Trel::ISearchFuture> stopped;
    Check(client->Shutdown(stopped.put()), "shutting the client down");
    Await(stopped.get(), "shutting the client down");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3 || arguments.size() > 4) {
        std::fprintf(stderr, "usage: trel-consumer PROJECT_FOLDER QUERY [MODULE]\n");
        return 2;
    }
    const QString module = arguments.size() == 4 ? arguments.at(3) : QString::fromUtf8(TREL_MODULE);

    QelPluginLoader loader;
    try {
        if (QelFailed(loader.Load(module))) {
            std::fprintf(stderr, "trel-consumer: cannot load %s: %s\n", qPrintable(module),
                         qPrintable(loader.ErrorString()));
            return 1;
        }
        Search(loader, arguments.at(1), arguments.at(2).toUtf8());
        Check(loader.Unload(), "unloading the module");
    } catch (const StepFailed& failed) {
        std::fprintf(stderr, "trel-consumer: %s failed (0x%08X)\n", failed.step,
                     static_cast<unsigned>(failed.code));
        return 1;
    }
    return 0;
}
