#pragma once

#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/QelPluginLoader.h"
#include "Tools/trelhost/TrelHostOptions.h"
#include "Tools/trelhost/TrelHostOutput.h"
#include "Tools/trelhost/TrelHostWaiter.h"

namespace TrelHost {

// One run of trelhost, as a host application would live it: load the module beside the
// executable, obtain the search client factory from the registrar, configure and start a
// client, make the request, then shut the client down, release everything and unload.
class TrelHostSession {
public:
    explicit TrelHostSession(const TrelHostOptions& options);

    // The process exit code.
    int Run();

private:
    void LoadModule();
    TrelHostReport RunClientCommand();
    void CreateClient();
    void ConfigureClient();
    void StartClient();
    void SendProjectRoots();
    void SendHostBins();
    int Finish(int exitCode);
    void StopClient();

    const TrelHostOptions& m_Options;
    TrelHostOutput m_Output;
    TrelHostWaiter m_Waiter;
    QelPluginLoader m_Loader;
    QelRef<Trel::ISearchClientFactory> m_Factory;
    QelRef<Trel::ISearchClient> m_Client;
};

} // namespace TrelHost
