#pragma once

#include "Interfaces/ISearchClient.h"
#include "Qel/IQelUnknown.h"
#include "Qel/QelRef.h"

#include <QStringList>

// One search client of the plug-in, made as a host makes it, for the search service, whose
// service the plug-in's own launcher starts with the given extra arguments.
class PluginClient {
public:
    static constexpr int kWaitMs = 30000;

    explicit PluginClient(IQelUnknown* host);
    // Shuts the client down and waits for its stop, so its service has ended.
    ~PluginClient();
    Q_DISABLE_COPY(PluginClient)

    // Makes the client and calls Initialize; `initMs` receives the time from Initialize to the
    // initialisation future's completion.
    bool Start(const QStringList& serviceArguments, double* initMs = nullptr);
    Trel::ISearchClient* operator->() const { return m_Client.get(); }

private:
    bool Begin(const QStringList& serviceArguments);

    QelRef<IQelUnknown> m_Host;
    QelRef<Trel::ISearchClient> m_Client;
    QelRef<Trel::ISearchFuture> m_Init;
};
