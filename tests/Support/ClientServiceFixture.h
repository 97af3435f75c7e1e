#pragma once

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchFuture.h"
#include "Qel/QelRef.h"
#include "tests/Support/FutureOutcome.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Support/WaitUntil.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace TrelTest {

// Search clients on their real worker threads, each launching the stand-in service through the
// real launcher, in its scripted mode, with supervision delays shortened. Every service records
// its command line and the frames it receives in a file of the client's own. Every future a
// test hands to Track is kept; when the test ends every client is shut down, every tracked
// future must be complete and, once all are released, the module must be free to unload.
class ClientServiceFixture : public ::testing::Test {
protected:
    struct Client {
        QelRef<Trel::ISearchClient> client;
        QelRef<Trel::ISearchFuture> init;
        QString record;

        TrelImpl::CSearchClient* Impl() const {
            return static_cast<TrelImpl::CSearchClient*>(client.get());
        }
    };

    void SetUp() override;
    void TearDown() override;

    // A place for a client, with its record file named; nothing is created yet.
    Client& AddClient();
    // A client of `kind` whose service runs `script` (if any) and records into the client's
    // file; `arguments` (word, value, word, value...) follow on the service's command line.
    Client& MakeClient(int32_t kind, const QJsonObject& script = {},
                       const QStringList& arguments = {});
    // MakeClient into a place of AddClient's, replacing a client it held.
    void MakeClientIn(Client& client, int32_t kind, const QJsonObject& script = {},
                      const QStringList& arguments = {});
    // MakeClient, then Connect.
    Client& StartClient(int32_t kind, const QJsonObject& script = {},
                        const QStringList& arguments = {});
    // Initialize and a successful initialisation: the client is connected.
    void Connect(Client& client);
    void Initialize(Client& client);
    // Shuts the client down and waits for its stop future.
    void Stop(Client& client);

    // Keeps the future until the test ends, when it must be complete. Any thread.
    QelRef<Trel::ISearchFuture> Track(QelRef<Trel::ISearchFuture> future);
    // Raw-XML requests under ids of the test's choosing, so scripts can name them.
    QelRef<Trel::ISearchFuture> SendXml(Client& client, int32_t id, const char* action);
    QelRef<Trel::ISearchFuture> GetStats(Client& client);

    // The pid of the service process that wrote the record last (each start rewrites it).
    static qint64 RecordedPid(const QString& record);
    static ServiceRecord Record(const Client& client) { return ReadServiceRecord(client.record); }
    bool WaitForRecord(const Client& client,
                       const std::function<bool(const ServiceRecord&)>& pred) const {
        return WaitForServiceRecord(client.record, pred, kDeadlineMs);
    }
    bool WaitForFrame(const Client& client, int32_t id) const;
    // Waits until a service process other than `pid` has written the client's record.
    bool WaitForRelaunch(const Client& client, qint64 pid) const;

    TrelImpl::SearchClientTimings m_Timings;
    QelRef<IQelUnknown> m_Host;
    std::vector<std::unique_ptr<Client>> m_Clients;

private:
    std::mutex m_TrackedMutex;
    std::vector<QelRef<Trel::ISearchFuture>> m_Tracked; // guarded by m_TrackedMutex
};

} // namespace TrelTest
