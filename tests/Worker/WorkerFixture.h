#pragma once

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchFuture.h"
#include "Qel/QelRef.h"
#include "tests/Support/ServiceScript.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace TrelTest {

constexpr int kDeadlineMs = 30000;

// A script rule: requests with this action get these steps.
QJsonObject Rule(const QString& action, const QJsonArray& steps);
QJsonObject Script(const QJsonArray& rules, const QString& otherwise = QStringLiteral("complete"));

// The "Action" attribute of a recorded request document.
QString ActionOf(const RecordedFrame& frame);
// How many of the frames received set the property of this name.
int CountProperty(const ServiceRecord& record, const QString& property);

// Collects the plug-in's log lines for the length of a test.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Contains(const QString& text) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler m_Previous;
};

// A search client on the real worker thread, launching the stand-in service through the real
// launcher in its scripted mode, with supervision delays shortened. Every service records its
// command line and the frames it receives in the test's own folder.
class WorkerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the client; the script (if any) and the record file are added to its command line.
    void MakeClient(int32_t kind, const QJsonObject& script = {});
    // MakeClient, Initialize and a successful initialisation.
    void StartClient(int32_t kind, const QJsonObject& script = {});
    void Initialize();
    // Shuts the client down and waits for the stop future.
    void StopClient();

    // A raw-XML request under an id of the test's choosing, so scripts can name it.
    QelRef<Trel::ISearchFuture> SendXml(int32_t id, const char* action);
    QelRef<Trel::ISearchFuture> GetStats();

    ServiceRecord Record() const { return ReadServiceRecord(m_RecordPath); }
    bool WaitForRecord(const std::function<bool(const ServiceRecord&)>& pred) const {
        return WaitForServiceRecord(m_RecordPath, pred, kDeadlineMs);
    }
    bool WaitForFrame(int32_t id) const;

    TrelImpl::CSearchClient* Client() const {
        return static_cast<TrelImpl::CSearchClient*>(m_Client.get());
    }

    TrelImpl::SearchClientTimings m_Timings;
    QelRef<IQelUnknown> m_Host;
    QelRef<Trel::ISearchClient> m_Client;
    QelRef<Trel::ISearchFuture> m_InitFuture;
    QString m_RecordPath;
};

// Waits for the future, then returns its result code.
QelResult Outcome(Trel::ISearchFuture* future);
// The error message the future hands out through GetErrorInfo.
QByteArray ErrorText(Trel::ISearchFuture* future);
// Every reply document a raw-XML request's future has gathered.
QList<QByteArray> Replies(Trel::ISearchFuture* future);

} // namespace TrelTest
