#include "Tools/trelhost/TrelHostSession.h"

#include "Platform/Togl.h"
#include "Platform/ZnText.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/TrelSearchClientComponents.h"
#include "StandIns/Platform/TrelProcessLauncher.h"
#include "Tools/trelhost/TrelHostConsole.h"
#include "Tools/trelhost/TrelHostFailure.h"
#include "Tools/trelhost/TrelHostInfo.h"
#include "Tools/trelhost/TrelHostRequests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace TrelHost {

namespace {

constexpr const char* kModuleBaseName = "TrelSearchClient";
constexpr const char* kDatabaseFolder = ".db";
constexpr const char* kFailedToStartKey = "Failed to start server";
// The error text of a request whose connection to the service went away under it.
constexpr const char* kConnectionLostText = "The connection to the indexer service was lost";

// The service program of each indexer kind, as the launcher runs it.
QString ServiceProgram(int32_t kind) {
    static const char* const kPrograms[] = {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"};
    return kind >= 1 && kind <= 3 ? QString::fromLatin1(kPrograms[kind - 1]) : QString();
}

// The module beside trelhost, as in the build folder; otherwise the one in the plug-in folder
// of the install trelhost belongs to. A module found in neither is refused with both folders.
QString ModulePath() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QDir pluginFolder(programFolder.filePath(QString::fromUtf8(TREL_PLUGINDIR_FROM_BINDIR)));
    const QString fileName = QString::fromUtf8(TREL_MODULE_FILE_NAME);
    if (programFolder.exists(fileName)) {
        return programFolder.filePath(QString::fromLatin1(kModuleBaseName));
    }
    if (pluginFolder.exists(fileName)) {
        return pluginFolder.filePath(fileName);
    }
    throw TrelHostFailure{
        kExitModule, 0, QStringLiteral("cannot load the plug-in module"),
        QStringLiteral("%1 was looked for in %2 and in %3")
            .arg(fileName, QDir::toNativeSeparators(programFolder.absolutePath()),
                 QDir::toNativeSeparators(QDir::cleanPath(pluginFolder.absolutePath())))};
}

const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

void Check(QelResult result, const QString& what) {
    if (QelFailed(result)) {
        throw TrelHostFailure{kExitRequestFailed, result, what, QString()};
    }
}

} // namespace

TrelHostSession::TrelHostSession(const TrelHostOptions& options, const QString& command)
    : m_Options(options), m_Output(options.json, command), m_Waiter(options.waitMs) {}

int TrelHostSession::Run() {
    int exitCode = kExitOk;
    try {
        CheckProjectFolder();
        // Before the module is loaded: from then on its threads may read the environment.
        if (m_Options.command != Command::Info) {
            ChooseServices();
        }
        LoadModule();
        const TrelHostReport report = m_Options.command == Command::Info
                                          ? TrelHostInfo::Describe(m_Loader)
                                          : RunClientCommand();
        m_Output.Print(report);
    } catch (const TrelHostFailure& failure) {
        m_Output.PrintFailure(failure);
        exitCode = failure.exitCode;
    }
    exitCode = Finish(exitCode);
    // An interrupt that came while no request was awaited still ends the run as one.
    if (exitCode == kExitOk && InterruptRequested()) {
        exitCode = kExitInterrupted;
        m_Output.PrintFailure({kExitInterrupted, 0, QStringLiteral("interrupted"), QString()});
    }
    m_Output.Finish(exitCode);
    return exitCode;
}

// A project folder that cannot be searched would only give empty answers that look like
// success, so it is refused before any service starts.
void TrelHostSession::CheckProjectFolder() const {
    if (m_Options.projectDirectory.isEmpty()) {
        return;
    }
    const QFileInfo folder(m_Options.projectDirectory);
    const QString path = folder.absoluteFilePath();
    QString problem;
    if (!folder.exists()) {
        problem = QStringLiteral("the project folder %1 does not exist").arg(path);
    } else if (!folder.isDir()) {
        problem = QStringLiteral("the project path %1 is not a folder").arg(path);
    } else if (!folder.isReadable() || !folder.isExecutable()) {
        problem = QStringLiteral("the project folder %1 cannot be read").arg(path);
    }
    if (!problem.isEmpty()) {
        throw TrelHostFailure{kExitUsage, 0, WithHelpPointer(problem), QString()};
    }
}

void TrelHostSession::LoadModule() {
    const QelResult loaded = m_Loader.Load(ModulePath());
    if (QelFailed(loaded)) {
        throw TrelHostFailure{kExitModule, loaded, QStringLiteral("cannot load the plug-in module"),
                              m_Loader.ErrorString()};
    }
}

// A shared service goes away when the run that started it ends, also while this run's request
// is under way there. With --shared a search or the statistics, which are safe to repeat, is
// then made once more on a client started afresh, which connects to a service that runs (or
// starts one) at once, rather than after the relaunch delay the old client would wait out.
TrelHostReport TrelHostSession::RunClientCommand() {
    try {
        return StartAndRequest();
    } catch (const TrelHostFailure& failure) {
        if (!IsRepeatable(failure)) {
            throw;
        }
        TrelHostOutput::PrintWarning(
            QStringLiteral("%1 (%2); the request is made once more on a new client")
                .arg(failure.message, failure.detail));
    }
    StopClient();
    m_Client.reset();
    return StartAndRequest();
}

bool TrelHostSession::IsRepeatable(const TrelHostFailure& failure) const {
    const bool readsOnly =
        m_Options.command == Command::Search || m_Options.command == Command::Stats;
    return m_Options.shared && readsOnly && failure.exitCode == kExitRequestFailed &&
           failure.detail == QLatin1String(kConnectionLostText);
}

TrelHostReport TrelHostSession::StartAndRequest() {
    CreateClient();
    ConfigureClient();
    StartClient();
    SendProjectRoots();
    SendHostBins();
    TrelHostRequests requests(m_Client.get(), m_Waiter);
    const QStringList& words = m_Options.commandArguments;
    switch (m_Options.command) {
    case Command::Search:
        return requests.Search(words.at(0), m_Options.searchBins, m_Options.searchScripts);
    case Command::Stats:
        return requests.Stats(m_Options.updateStats);
    case Command::Get:
        return requests.GetProperty(words.at(0));
    case Command::Set:
        return requests.SetProperty(words.at(0), words.at(1));
    case Command::Action:
        return requests.Action(words.at(0));
    case Command::Xml:
        return requests.Xml(words.at(0));
    case Command::Info:
        break;
    }
    return TrelHostInfo::Describe(m_Loader);
}

// A private service unless --shared: two runs at once then never share a service, its
// settings or its life.
void TrelHostSession::ChooseServices() {
    if (m_Options.shared) {
        TrelHostOutput::PrintWarning(
            QStringLiteral("using this user's shared indexer services (--shared)"));
        return;
    }
    m_ServiceFolder.emplace();
    QString problem;
    if (!m_ServiceFolder->Enter(&problem)) {
        m_ServiceFolder.reset();
        throw TrelHostFailure{kExitRequestFailed, 0, problem, QString()};
    }
}

// The factory is the registered singleton, as a host obtains it after QelStartup.
void TrelHostSession::CreateClient() {
    Check(m_Loader.CreateComponentInstance(kSearchClientFactorySingletonComponentId,
                                           Trel::IID_ISearchClientFactory, m_Factory.putVoid()),
          QStringLiteral("the registrar has no search client factory"));
    Check(m_Factory->CreateSearchClient(m_Options.kind, m_Client.put()),
          QStringLiteral("the factory made no client of kind %1").arg(m_Options.kind));
}

void TrelHostSession::ConfigureClient() {
    if (!m_Options.logDirectory.isEmpty()) {
        Check(m_Client->SetLogDirectory(Utf16(m_Options.logDirectory)),
              QStringLiteral("SetLogDirectory refused"));
    }
    if (!m_Options.languages.isEmpty()) {
        Check(m_Client->SetLanguages(Utf16(m_Options.languages)),
              QStringLiteral("SetLanguages refused"));
    }
    Check(m_Client->SetWorkgroupFlags(m_Options.workgroupInstalled, m_Options.workgroupClient,
                                      m_Options.workgroupDisconnected,
                                      m_Options.workgroupRemoteInstalled),
          QStringLiteral("SetWorkgroupFlags refused"));
    for (const QString& word : m_Options.serviceArguments) {
        Check(m_Client->AddServiceArgument(Utf16(word), nullptr),
              QStringLiteral("AddServiceArgument refused"));
    }
    // A host sets up its feature toggles before it starts any client.
    Togl_Initialize();
    for (const auto& toggle : m_Options.toggles) {
        Togl_SetToggle(toggle.first.constData(), toggle.second);
    }
}

void TrelHostSession::StartClient() {
    QelRef<Trel::ISearchFuture> init;
    TrelHostRequests::CheckMade(m_Client->Initialize(init.put()), "Initialize");
    try {
        m_Waiter.Wait(init.get(), QStringLiteral("starting the indexer service"));
    } catch (TrelHostFailure& failure) {
        ExplainFailedStart(&failure);
        throw;
    }
}

// The plug-in says only that the server did not start; the launcher runs the kind's program
// from the folder of libTrelPlatform, so that is where to look.
void TrelHostSession::ExplainFailedStart(TrelHostFailure* failure) const {
    const ZnText failedToStart(stx_func(kFailedToStartKey));
    if (failure->detail != QString::fromUtf8(failedToStart)) {
        return;
    }
    const QString folder = TrelProcessLauncher::ServiceFolder();
    failure->detail += QStringLiteral(": %1 was looked for in %2")
                           .arg(ServiceProgram(m_Options.kind),
                                folder.isEmpty() ? QStringLiteral("(unknown folder)")
                                                 : QDir::toNativeSeparators(folder));
}

void TrelHostSession::SendProjectRoots() {
    if (m_Options.projectDirectory.isEmpty()) {
        return;
    }
    const QString root = QFileInfo(m_Options.projectDirectory).absoluteFilePath();
    const QString database = QDir(root).filePath(QString::fromLatin1(kDatabaseFolder));
    const QString noProjectUid;
    QelRef<Trel::ISearchFuture> future;
    TrelHostRequests::CheckMade(
        m_Client->SetProjectRoots(Utf16(root), Utf16(database), Utf16(noProjectUid), future.put()),
        "SetProjectRoots");
    m_Waiter.Wait(future.get(), QStringLiteral("setting the project root"));
}

// The bins travel in a string list from the module's own class factory.
void TrelHostSession::SendHostBins() {
    if (m_Options.hostName.isEmpty()) {
        return;
    }
    QelRef<IQelClassFactory> lists;
    Check(m_Loader.GetClassFactory(kSearchStringListClassId, IID_IQelClassFactory, lists.putVoid()),
          QStringLiteral("the module serves no string lists"));
    QelRef<Trel::ISearchStringList> bins;
    Check(lists->CreateInstance(m_Loader.HostUnknown(), nullptr, Trel::IID_ISearchStringList,
                                bins.putVoid()),
          QStringLiteral("no string list could be made"));
    for (const QString& bin : m_Options.hostBins) {
        Check(bins->AddString(Utf16(bin)), QStringLiteral("AddString refused"));
    }
    QelRef<Trel::ISearchFuture> future;
    TrelHostRequests::CheckMade(
        m_Client->SetHostBins(bins.get(), Utf16(m_Options.hostName), future.put()), "SetHostBins");
    m_Waiter.Wait(future.get(), QStringLiteral("sending the host bins"));
}

int TrelHostSession::Finish(int exitCode) {
    StopClient();
    m_Client.reset();
    m_Factory.reset();
    const QelResult unloaded = m_Loader.Unload();
    if (QelFailed(unloaded)) {
        m_Output.PrintFailure({kExitModule, unloaded, QStringLiteral("the module cannot unload"),
                               m_Loader.ErrorString()});
        return exitCode == kExitOk ? kExitModule : exitCode;
    }
    return exitCode;
}

void TrelHostSession::StopClient() {
    if (!m_Client) {
        return;
    }
    QelRef<Trel::ISearchFuture> stop;
    if (m_Client->Shutdown(stop.put()) != kQelOk) {
        return; // never initialised, or already stopping
    }
    if (!m_Waiter.WaitQuietly(stop.get())) {
        TrelHostOutput::PrintWarning(
            QStringLiteral("the client did not stop within %1 (%2)")
                .arg(m_Waiter.LimitText(), TrelHostOutput::HexCode(kQelNotComplete)));
    }
}

} // namespace TrelHost
