#pragma once

#include "tests/Support/ClientServiceFixture.h"

namespace TrelTest {

// The client/service fixture seen through one client, as most worker tests need no more: the
// client, its initialisation future and its record file are members of their own.
class WorkerFixture : public ClientServiceFixture {
protected:
    WorkerFixture()
        : m_Main(AddClient()), m_Client(m_Main.client), m_InitFuture(m_Main.init),
          m_RecordPath(m_Main.record) {}

    // Makes the client; the script (if any) and the record file are added to its command line.
    void MakeClient(int32_t kind, const QJsonObject& script = {}) {
        MakeClientIn(m_Main, kind, script);
    }
    // MakeClient, Initialize and a successful initialisation.
    void StartClient(int32_t kind, const QJsonObject& script = {}) {
        MakeClientIn(m_Main, kind, script);
        Connect(m_Main);
    }
    void Initialize() { ClientServiceFixture::Initialize(m_Main); }
    // Shuts the client down and waits for the stop future.
    void StopClient() { Stop(m_Main); }

    QelRef<Trel::ISearchFuture> SendXml(int32_t id, const char* action) {
        return ClientServiceFixture::SendXml(m_Main, id, action);
    }
    QelRef<Trel::ISearchFuture> GetStats() { return ClientServiceFixture::GetStats(m_Main); }

    ServiceRecord Record() const { return ClientServiceFixture::Record(m_Main); }
    bool WaitForRecord(const std::function<bool(const ServiceRecord&)>& pred) const {
        return ClientServiceFixture::WaitForRecord(m_Main, pred);
    }
    bool WaitForFrame(int32_t id) const { return ClientServiceFixture::WaitForFrame(m_Main, id); }

    ClientServiceFixture::Client& m_Main;

    TrelImpl::CSearchClient* Client() const { return m_Main.Impl(); }

    QelRef<Trel::ISearchClient>& m_Client;
    QelRef<Trel::ISearchFuture>& m_InitFuture;
    const QString& m_RecordPath;
};

} // namespace TrelTest
