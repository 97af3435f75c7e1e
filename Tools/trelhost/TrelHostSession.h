#pragma once

#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/QelPluginLoader.h"
#include "Tools/trelhost/TrelHostFailure.h"
#include "Tools/trelhost/TrelHostOptions.h"
#include "Tools/trelhost/TrelHostOutput.h"
#include "Tools/trelhost/TrelHostServiceFolder.h"
#include "Tools/trelhost/TrelHostWaiter.h"

#include <optional>

namespace TrelHost {

// One run of trelhost, as a host application would live it: load the module (beside the
// executable, or in the plug-in folder of an install), obtain the search client factory from the
// registrar, configure and start a client, make the request, then shut the client down, release
// everything and unload.
class TrelHostSession {
public:
    TrelHostSession(const TrelHostOptions& options, const QString& command);

    // The process exit code.
    int Run();

private:
    void CheckProjectFolder() const;
    void LoadModule();
    TrelHostReport RunClientCommand();
    TrelHostReport StartAndRequest();
    bool IsRepeatable(const TrelHostFailure& failure) const;
    void ChooseServices();
    void CreateClient();
    void ConfigureClient();
    void StartClient();
    void ExplainFailedStart(TrelHostFailure* failure) const;
    void SendProjectRoots();
    void SendHostBins();
    int Finish(int exitCode);
    void StopClient();

    const TrelHostOptions& m_Options;
    TrelHostOutput m_Output;
    TrelHostWaiter m_Waiter;
    // Outlives the client, so it is removed only after the client and its service have gone.
    std::optional<TrelHostServiceFolder> m_ServiceFolder;
    QelPluginLoader m_Loader;
    QelRef<Trel::ISearchClientFactory> m_Factory;
    QelRef<Trel::ISearchClient> m_Client;
};

} // namespace TrelHost
