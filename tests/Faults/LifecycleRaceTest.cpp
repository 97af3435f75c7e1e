// A client's lifecycle and settings driven from many host threads at once: exactly one
// Initialize and one Shutdown win, every future handed out completes, no worker or service is
// left behind (the fixture checks that the module can unload), and no setting is torn.

#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/HostThreads.h"
#include "tests/Support/Utf16.h"

#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <algorithm>

#include <mutex>
#include <vector>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

constexpr int kThreads = 16;
constexpr int kCallsPerThread = 4;

// What the calls of one kind returned, with the futures they handed out.
struct Calls {
    std::mutex mutex;
    std::vector<QelResult> results;
    std::vector<QelRef<Trel::ISearchFuture>> futures;

    void Add(QelResult result, QelRef<Trel::ISearchFuture> future) {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(result);
        if (future) {
            futures.push_back(std::move(future));
        }
    }
    int Count(QelResult result) const {
        return static_cast<int>(std::count(results.begin(), results.end(), result));
    }
};

class LifecycleRace : public ClientServiceFixture {
protected:
    using LifecycleCall = QelResult (Trel::ISearchClient::*)(Trel::ISearchFuture** out);

    // Makes `call` kCallsPerThread times on every thread at once: exactly one wins with the one
    // future handed out, which completes with success; every other call returns `refused`.
    void ExpectExactlyOneWins(Trel::ISearchClient* client, LifecycleCall call, QelResult refused) {
        Calls calls;
        OnHostThreads(kThreads, [&](int) {
            for (int i = 0; i < kCallsPerThread; ++i) {
                QelRef<Trel::ISearchFuture> future;
                const QelResult result = (client->*call)(future.put());
                calls.Add(result, Track(future));
            }
        });
        EXPECT_EQ(calls.Count(kQelOk), 1);
        EXPECT_EQ(calls.Count(refused), kThreads * kCallsPerThread - 1);
        ASSERT_EQ(calls.futures.size(), 1u);
        EXPECT_EQ(Outcome(calls.futures[0].get()), kQelOk);
    }
};

TEST_F(LifecycleRace, ExactlyOneOfManyInitializeCallsWins) {
    Client& c = MakeClient(kIndexerBin, Script({}));
    ExpectExactlyOneWins(c.client.get(), &Trel::ISearchClient::Initialize, kQelAlreadyInitialized);
}

TEST_F(LifecycleRace, ExactlyOneOfManyShutdownCallsWins) {
    Client& c = StartClient(kIndexerBin, Script({}));
    ExpectExactlyOneWins(c.client.get(), &Trel::ISearchClient::Shutdown, kQelFailed);
}

// Half the threads initialise, half shut down, in whatever order they meet: the stop that wins
// always reaches the worker that the winning Initialize made, however far it had come.
TEST_F(LifecycleRace, InitializeRacingShutdownLeavesNothingRunning) {
    Client& c = MakeClient(kIndexerBin, Script({}));
    Calls inits;
    Calls stops;
    OnHostThreads(kThreads, [&](int t) {
        for (int i = 0; i < kCallsPerThread; ++i) {
            QelRef<Trel::ISearchFuture> future;
            if ((t + i) % 2 == 0) {
                const QelResult result = c.client->Initialize(future.put());
                inits.Add(result, Track(future));
            } else {
                const QelResult result = c.client->Shutdown(future.put());
                stops.Add(result, Track(future));
            }
        }
    });
    EXPECT_EQ(inits.Count(kQelOk), 1);
    EXPECT_EQ(inits.Count(kQelAlreadyInitialized), static_cast<int>(inits.results.size()) - 1);
    EXPECT_LE(stops.Count(kQelOk), 1);
    EXPECT_EQ(stops.Count(kQelOk) + stops.Count(kQelFailed),
              static_cast<int>(stops.results.size()));
    for (const auto& stop : stops.futures) {
        EXPECT_EQ(Outcome(stop.get()), kQelOk);
    }
    // The initialisation either connected or was ended by the stop; either way it is settled.
    for (const auto& init : inits.futures) {
        EXPECT_NE(Outcome(init.get()), kQelNotComplete);
    }
}

TEST_F(LifecycleRace, SettingsFromManyThreadsAllReachTheService) {
    constexpr int kWordsPerThread = 40;
    Client& c = MakeClient(kIndexerBin, Script({}));
    OnHostThreads(kThreads, [&](int t) {
        for (int i = 0; i < kWordsPerThread; ++i) {
            const QString word = QStringLiteral("-word%1-%2").arg(t).arg(i);
            EXPECT_EQ(c.client->AddServiceArgument(Utf16(word), i % 2 ? u"value" : nullptr),
                      kQelOk);
            const QByteArray user = QByteArray("user") + QByteArray::number(t);
            EXPECT_EQ(c.client->SetCredentials(user.constData(), "password", "key"), kQelOk);
        }
    });
    Initialize(c);
    ASSERT_EQ(Outcome(c.init.get()), kQelOk);
    const QStringList arguments = Record(c).arguments;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWordsPerThread; ++i) {
            EXPECT_TRUE(arguments.contains(QStringLiteral("-word%1-%2").arg(t).arg(i)))
                << "lost: thread " << t << ", word " << i;
        }
    }
    EXPECT_EQ(arguments.count(QStringLiteral("value")), kThreads * kWordsPerThread / 2);
}

// The setters that work only before Initialize test the state and write under one lock, so
// each is either taken into the service's command line or refused, never half of either.
TEST_F(LifecycleRace, SettingsRacingInitializeAreTakenOrRefused) {
    Client& c = MakeClient(kIndexerBin, Script({}));
    std::mutex mutex;
    QStringList accepted; // guarded by mutex
    OnHostThreads(kThreads, [&](int t) {
        if (t == 0) {
            Initialize(c);
            return;
        }
        for (int i = 0; i < kCallsPerThread * 8; ++i) {
            const QString directory = QStringLiteral("/tmp/logs-%1-%2").arg(t).arg(i);
            const QelResult result = c.client->SetLogDirectory(Utf16(directory));
            EXPECT_TRUE(result == kQelOk || result == kQelAlreadyInitialized) << result;
            if (result == kQelOk) {
                std::lock_guard<std::mutex> lock(mutex);
                accepted.append(directory);
            }
            for (const QelResult other :
                 {c.client->SetLanguages(u"en"), c.client->SetWorkgroupFlags(1, 0, 1, 0)}) {
                EXPECT_TRUE(other == kQelOk || other == kQelAlreadyInitialized) << other;
            }
            EXPECT_EQ(c.client->AddServiceArgument(u"-late", nullptr), kQelOk);
            EXPECT_EQ(c.client->SetCredentials("user", "password", "key"), kQelOk);
        }
    });
    ASSERT_EQ(Outcome(c.init.get()), kQelOk);
    EXPECT_EQ(c.client->SetLogDirectory(u"/tmp/after"), kQelAlreadyInitialized);
    const QStringList arguments = Record(c).arguments;
    const int logdir = arguments.indexOf(QStringLiteral("-logdir"));
    if (accepted.isEmpty()) {
        EXPECT_EQ(logdir, -1);
    } else {
        ASSERT_GE(logdir, 0);
        EXPECT_TRUE(accepted.contains(arguments.value(logdir + 1)))
            << arguments.join(' ').toStdString();
    }
}

} // namespace
