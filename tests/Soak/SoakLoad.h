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
#include <memory>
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
    };

    struct Figures {
        int64_t requests = 0;
        int64_t lostToRestarts = 0; // in flight when their service went
        int64_t cancelled = 0;
        double seconds = 0;
        long peakRssKiB = 0;
        long heapBeforeKiB = 0;
        long heapAfterKiB = 0;
    };

    explicit SoakLoad(const Shape& shape);
    ~SoakLoad();
    SoakLoad(const SoakLoad&) = delete;
    SoakLoad& operator=(const SoakLoad&) = delete;

    // Runs the load; failures are reported to GoogleTest as they are found.
    Figures Run();

private:
    struct Golden;
    struct Issued;
    class HostThread;

    void WriteProject();
    void StartClients();
    void LearnGolden();
    void RunHostThreads();
    void Restart();
    void StopClients();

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
};

} // namespace TrelTest
