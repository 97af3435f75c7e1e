#pragma once

#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchFuture.h"
#include "Qel/QelRef.h"
#include "tests/Support/ServiceScript.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace TrelTest {

constexpr int kDeadlineMs = 30000;

QJsonObject Step(const char* key, const QJsonValue& value);
QJsonObject Rule(const QString& action, const QJsonArray& steps);
QJsonObject Script(const QJsonArray& rules, const QString& otherwise = QStringLiteral("complete"));
// A step writing exactly this header, then `then`.
QJsonObject RawHeader(int32_t id, int32_t length, const QString& then = {});

// Checks `pred` every 10 ms, running the event loop meanwhile, until it holds (true) or
// `timeoutMs` have passed (false).
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = kDeadlineMs);

// Waits for the future (failing the test after the deadline), then returns its result code.
QelResult Outcome(Trel::ISearchFuture* future);
QByteArray ErrorText(Trel::ISearchFuture* future);

// The plug-in's log lines (qDebug, qWarning, ...) for the length of a scope.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Lines() const;
    bool Contains(const QString& text) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler m_Previous;
};

// End-to-end fault injection: search clients on their real worker threads, each launching the
// stand-in service through the real launcher, in its scripted mode, with supervision delays
// shortened. Every future a test makes is tracked; when the test ends, every client is shut
// down, every tracked future must be complete and, once all are released, the module must be
// free to unload.
class FaultFixture : public ::testing::Test {
protected:
    struct Client {
        QelRef<Trel::ISearchClient> client;
        QelRef<Trel::ISearchFuture> init;
        QString record;
    };

    void SetUp() override;
    void TearDown() override;

    // A client of `kind` whose service runs `script` (if any) and records into a file of its
    // own; `arguments` are added to the service's command line after those.
    Client& MakeClient(int32_t kind, const QJsonObject& script = {},
                       const QStringList& arguments = {});
    // MakeClient, then Initialize, waiting for the connection.
    Client& StartClient(int32_t kind, const QJsonObject& script = {},
                        const QStringList& arguments = {});
    void Initialize(Client& client);
    // Shuts the client down and waits for its stop future.
    void Stop(Client& client);

    // Keeps the future until the test ends, when it must be complete.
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
