#pragma once

#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchFuture.h"
#include "Qel/QelRef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace TrelTest {

// A load on the whole system: clients of every kind, each used by several host threads that
// make requests of every type as fast as the replies come, cancel some at random, while the
// services are made to restart a given number of times. Every future is checked for its
// outcome and payload as it completes; at the end everything is shut down and released.
class SoakLoad {
public:
    struct Shape {
        int clients;
        int threadsPerClient;
        int requestsPerType; // over all threads together
        int restarts;
        int cancelPercent;
        // With chaos, services are killed, frozen for up to maxStopMs and cut off mid-frame at
        // random moments while the load runs.
        bool chaos = false;
        int maxStopMs = 0;
        int minFaults = 0; // the host threads go on until this many faults were injected
    };

    struct Figures {
        int64_t requests = 0;
        int64_t lostToRestarts = 0; // in flight when their service went
        int64_t cancelled = 0;
        int64_t succeeded = 0;
        int64_t failedClearly = 0; // failed with one of the texts a fault may cause
        int64_t kills = 0;
        int64_t stops = 0;
        int64_t cuts = 0;
        int64_t unthawed = 0;
        double seconds = 0;
        long peakRssKiB = 0;
        long heapBeforeKiB = 0;
        long heapAfterKiB = 0;
    };

    explicit SoakLoad(const Shape& shape);
    ~SoakLoad();
    Q_DISABLE_COPY(SoakLoad)

    // Runs the load; failures are reported to GoogleTest as they are found.
    Figures Run();

private:
    struct Golden;
    struct Issued;
    class HostThread;

    void WriteProject();
    void WarmUp();
    void StartClients();
    void LearnGolden();
    void RunHostThreads();
    void Restart();
    void Cut(unsigned pick);
    void StopClients();
    void CheckSettled();
    bool EnoughFaults() const;
    int WaitBudgetMs() const;
    void NoteStuck();

    Shape m_Shape;
    QTemporaryDir m_Folder;
    QString m_Project;
    QString m_Script;
    QelRef<IQelUnknown> m_Host;
    std::vector<QelRef<Trel::ISearchClient>> m_Clients;
    std::vector<std::unique_ptr<Golden>> m_Golden; // per kind - 1
    std::atomic<int64_t> m_Issued{0};
    std::atomic<int> m_RestartsDone{0};
    std::atomic<int64_t> m_Lost{0};
    std::atomic<int64_t> m_Cancelled{0};
    std::vector<QelRef<Trel::ISearchFuture>> m_RestartFutures; // guarded by the restart order
    std::atomic<int64_t> m_Succeeded{0};
    std::atomic<int64_t> m_FailedClearly{0};
    // Every checked future with the outcome it had when it completed, to prove that none
    // completes twice (chaos only). Guarded by m_SettledMutex.
    struct Settled;
    std::mutex m_SettledMutex;
    std::vector<Settled> m_Settled;
    std::function<int64_t()> m_FaultCount; // set while chaos runs; read by host threads
    std::mutex m_CutMutex;
    std::vector<QelRef<Trel::ISearchFuture>> m_CutFutures; // guarded by m_CutMutex
    // Once a request has not completed in time, the load is failed and ends quickly: the
    // services are killed and every later wait ends by m_GiveUpAt (steady clock, ms).
    std::atomic<bool> m_Stuck{false};
    std::atomic<int64_t> m_GiveUpAt{0};
};

} // namespace TrelTest
