/*
 * Wraps the life of one search client: Start creates it, passes the service arguments and waits
 * for initialization, and the destructor shuts it down.
 */
#include "bench/PluginClient.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QElapsedTimer>

namespace {

// The pointer belongs to the QString, so it is good only while that string lives unchanged.
const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

PluginClient::PluginClient(IQelUnknown* host) : m_Host(host) {}

PluginClient::~PluginClient() {
    // A client that was not created or not initialized has nothing to shut down.
    if (!m_Client || m_Client->GetState() == TrelImpl::NotInitialized) {
        return;
    }
    QelRef<Trel::ISearchFuture> stop;
    if (m_Client->Shutdown(stop.put()) == kQelOk) {
        // The wait is bounded, so a shutdown that does not complete cannot hang the bench.
        stop->WaitFor(kWaitMs);
    }
}

bool PluginClient::Begin(const QStringList& serviceArguments) {
    if (TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                        m_Client.putVoid()) != kQelOk) {
        return false;
    }
    // The cast relies on Create having just made a CSearchClient.
    static_cast<TrelImpl::CSearchClient*>(m_Client.get())->SetIndexerKind(TrelImpl::kIndexerSearch);
    for (const QString& argument : serviceArguments) {
        if (m_Client->AddServiceArgument(Utf16(argument), nullptr) != kQelOk) {
            return false;
        }
    }
    return true;
}

bool PluginClient::Start(const QStringList& serviceArguments, double* initMs) {
    if (!Begin(serviceArguments)) {
        return false;
    }
    // Started after Begin, so initMs covers initialization alone, not creation or arguments.
    QElapsedTimer clock;
    clock.start();
    if (m_Client->Initialize(m_Init.put()) != kQelOk || m_Init->WaitFor(kWaitMs) != kQelOk) {
        return false;
    }
    if (initMs) {
        *initMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    return m_Init->GetResultCode() == kQelOk;
}
