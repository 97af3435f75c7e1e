#include "tests/Soak/SoakLoad.h"

#include "tests/Soak/SoakChaos.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Interfaces/ISearchStringList.h"
#include "Platform/IQelHostString.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"
#include "tests/Soak/ProcessMemory.h"
#include "tests/Soak/ServiceProcesses.h"
#include "tests/Support/HostThreads.h"
#include "tests/Support/ProcessControl.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Support/Utf16.h"
#include "tests/Support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <random>

extern "C" QelResult QelCanUnloadNow(IQelUnknown* host);

namespace TrelTest {

namespace {

constexpr int kSoakDeadlineMs = 60000;
// How long the waits still left may take together once a request has not completed in time.
constexpr int kAfterStuckMs = 5000;
// Requests each host thread keeps in flight before it checks the oldest.
constexpr size_t kWindow = 24;
constexpr int kBins = 3;
constexpr int kClipsPerBin = 40;
const QByteArray kConnectionLost = "The connection to the indexer service was lost";
// The other failures a fault in the service may cause; anything else is a wrong answer.
const QByteArray kFaultTexts[] = {
    kConnectionLost,
    "The indexer service ended soon after each of its last starts; requests fail until it runs"};
const char* const kQueries[] = {"market", "bell", "clip 1", "", "smith"};
constexpr int kQueryCount = int(sizeof kQueries / sizeof kQueries[0]);

enum class Type {
    FindMob,
    GetIndexStats,
    GetProperty,
    SetProperty,
    SetHostBins,
    SendAction,
    SendCancel,
    SetProjectRoots,
    SendXML,
    Count
};
constexpr int kTypes = static_cast<int>(Type::Count);

QString TextOf(IQelHostString* string) {
    return QString::fromUtf8(QelHostStringText(string));
}

QByteArray ErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    if (QelFailed(future->GetErrorInfo(message.put(), nullptr, nullptr)) || !message) {
        return QByteArray();
    }
    return QelHostStringText(message.get());
}

// The future through the typed interface its request hands out.
template <class I> QelRef<I> Typed(Trel::ISearchFuture* future, const QelUID& iid) {
    return QelRef<Trel::ISearchFuture>(future).query<I>(iid);
}

// The texts read(i, out) hands out for each index below `count`; a null text counts as empty.
template <class Read> QStringList HostTexts(uint32_t count, Read read) {
    QStringList texts;
    for (uint32_t i = 0; i < count; ++i) {
        QelRef<IQelHostString> text;
        EXPECT_EQ(read(i, text.put()), kQelOk);
        texts.append(text ? TextOf(text.get()) : QString());
    }
    return texts;
}

QStringList FoundItems(Trel::ISearchFuture* future) {
    const auto search =
        Typed<Trel::ISearchClientFindMobFuture>(future, Trel::IID_ISearchClientFindMobFuture);
    uint32_t count = 0;
    EXPECT_EQ(search->GetResultCount(&count), kQelOk);
    return HostTexts(count, [&search](uint32_t i, IQelHostString** text) {
        return search->GetResult(i, nullptr, text);
    });
}

QStringList BinStats(Trel::ISearchFuture* future) {
    const auto stats = Typed<Trel::ISearchClientGetIndexStatsFuture>(
        future, Trel::IID_ISearchClientGetIndexStatsFuture);
    QStringList records;
    uint32_t count = 0;
    EXPECT_EQ(stats->GetBinCount(&count), kQelOk);
    for (uint32_t i = 0; i < count; ++i) {
        const char16_t* name = nullptr;
        uint32_t audio = 0;
        uint32_t indexed = 0;
        EXPECT_EQ(stats->GetBinStats(i, &name, &audio, &indexed), kQelOk);
        records.append(
            QStringLiteral("%1:%2:%3").arg(QString::fromUtf16(name)).arg(audio).arg(indexed));
    }
    return records;
}

QStringList PropertyValues(Trel::ISearchFuture* future) {
    const auto property = Typed<Trel::ISearchClientGetPropertyFuture>(
        future, Trel::IID_ISearchClientGetPropertyFuture);
    uint32_t count = 0;
    EXPECT_EQ(property->GetValueCount(&count), kQelOk);
    return HostTexts(count, [&property](uint32_t i, IQelHostString** text) {
        return property->GetValue(text, static_cast<int32_t>(i));
    });
}

QList<QByteArray> TakeReplies(Trel::ISearchFuture* future) {
    const auto xml =
        Typed<Trel::ISearchClientSendXMLFuture>(future, Trel::IID_ISearchClientSendXMLFuture);
    QList<QByteArray> replies;
    QelRef<IQelHostString> reply;
    while (xml->TakeReply(reply.put()) == kQelOk) {
        replies.append(QelHostStringText(reply.get()));
    }
    return replies;
}

bool IsFaultText(const QByteArray& text) {
    for (const QByteArray& known : kFaultTexts) {
        if (text == known) {
            return true;
        }
    }
    return false;
}

} // namespace

// What each kind of service answers when nothing disturbs it, learnt once before the load.
struct SoakLoad::Golden {
    QStringList found[kQueryCount];
    QStringList stats;
};

// A completed request and the outcome it had when its wait returned.
struct SoakLoad::Settled {
    QelRef<Trel::ISearchFuture> future;
    QelResult code;
    QByteArray error;
};

// One request in flight and what its outcome must be.
struct SoakLoad::Issued {
    QelRef<Trel::ISearchFuture> future;
    Type type = Type::FindMob;
    int query = 0;
    QString value;       // SetProperty: the value set
    QStringList allowed; // GetProperty: the values set before it that may still be in force
    int32_t id = 0;      // SendXML: the document's own id
    bool cancelled = false;
};

// A host thread: makes requests of every type in turn on one client, keeps a window of them
// in flight, and checks each as it completes.
class SoakLoad::HostThread {
public:
    HostThread(SoakLoad& load, Trel::ISearchClient* client, int32_t kind, int index, int requests)
        : m_Load(load), m_Client(client), m_Kind(kind), m_Index(index), m_Requests(requests),
          m_Random(static_cast<unsigned>(index) * 7919u + 17u),
          m_Property(QStringLiteral("Soak%1").arg(index)) {}

    void Run() {
        std::deque<Issued> window;
        for (int i = 0; !m_Load.m_Stuck && (i < m_Requests || !m_Load.EnoughFaults()); ++i) {
            window.push_back(Issue(static_cast<Type>((i + m_Index) % kTypes), i));
            m_Load.Restart();
            if (window.size() > kWindow) {
                Check(window.front());
                window.pop_front();
            }
        }
        while (!window.empty()) {
            Check(window.front());
            window.pop_front();
        }
    }

private:
    Issued Issue(Type type, int i) {
        Issued issued;
        issued.type = type;
        Trel::ISearchFuture** out = issued.future.put();
        switch (type) {
        case Type::FindMob:
            issued.query = i % kQueryCount;
            EXPECT_EQ(m_Client->FindMob(kQueries[issued.query], 3, out), kQelOk);
            break;
        case Type::GetIndexStats:
            EXPECT_EQ(m_Client->GetIndexStats(i % 2 == 0, out), kQelOk);
            break;
        case Type::GetProperty:
            issued.allowed = m_Sets;
            EXPECT_EQ(m_Client->GetProperty(m_Property.toUtf8().constData(), out), kQelOk);
            break;
        case Type::SetProperty:
            issued.value = QStringLiteral("v%1").arg(i);
            EXPECT_EQ(m_Client->SetProperty(m_Property.toUtf8().constData(),
                                            issued.value.toUtf8().constData(), out),
                      kQelOk);
            break;
        case Type::SetHostBins:
            SetHostBins(out);
            break;
        case Type::SendAction:
            EXPECT_EQ(m_Client->SendAction("Ping", out), kQelOk);
            break;
        case Type::SendCancel:
            EXPECT_EQ(m_Client->SendCancel(out), kQelOk);
            break;
        case Type::SetProjectRoots:
            EXPECT_EQ(m_Client->SetProjectRoots(Utf16(m_Load.m_Project), u"db", u"soak", out),
                      kQelOk);
            break;
        case Type::SendXML:
            issued.id = static_cast<int32_t>(m_Client->GetNextRequestId());
            SendXml(issued.id, out);
            break;
        case Type::Count:
            break;
        }
        m_Load.m_Issued.fetch_add(1);
        if (issued.future && static_cast<int>(m_Random() % 100) < m_Load.m_Shape.cancelPercent) {
            issued.future->Cancel();
            issued.cancelled = true;
        }
        if (type == Type::SetProperty) {
            m_Sets.append(issued.value);
        }
        return issued;
    }

    // The property's value may be that of the last set the service confirmed before the read
    // was made, or of any set made after it and before the read: those were cancelled or lost
    // with a connection and may or may not have reached the service. Requests of one thread are
    // checked in the order they were made, so every set before a read is checked before it.
    void Confirm(const QString& value) {
        m_Confirmed = value;
        const int at = m_Sets.indexOf(value);
        if (at > 0) {
            m_Sets.erase(m_Sets.begin(), m_Sets.begin() + at);
        }
    }

    QStringList SinceLastConfirmed(const QStringList& sets) const {
        const int at = sets.lastIndexOf(m_Confirmed);
        return at < 0 ? sets : QStringList(sets.mid(at));
    }

    void SetHostBins(Trel::ISearchFuture** out) {
        QelRef<Trel::ISearchStringList> bins;
        ASSERT_EQ(TrelImpl::CSearchStringList::Create(m_Load.m_Host.get(), nullptr,
                                                      Trel::IID_ISearchStringList, bins.putVoid()),
                  kQelOk);
        bins->AddString(u"Bin A");
        bins->AddString(u"Bin B");
        EXPECT_EQ(m_Client->SetHostBins(bins.get(), u"soak-host", out), kQelOk);
    }

    void SendXml(int32_t id, Trel::ISearchFuture** out) {
        const QByteArray document = TrelImpl::BuildEmptySearchMessage(m_Kind, "GetStats", id);
        EXPECT_EQ(
            m_Client->SendXML(document.constData(), static_cast<uint32_t>(document.size()), out),
            kQelOk);
    }

    void Check(const Issued& issued) {
        ASSERT_TRUE(issued.future);
        const QelResult waited = issued.future->WaitFor(m_Load.WaitBudgetMs());
        if (waited != kQelOk) {
            m_Load.NoteStuck();
        }
        ASSERT_EQ(waited, kQelOk) << "a request of type " << static_cast<int>(issued.type)
                                  << " of client " << m_Index % m_Load.m_Shape.clients
                                  << " never completed";
        const QelResult code = issued.future->GetResultCode();
        const QByteArray error = ErrorText(issued.future.get());
        if (m_Load.m_Shape.chaos) {
            std::lock_guard<std::mutex> lock(m_Load.m_SettledMutex);
            m_Load.m_Settled.push_back({issued.future, code, error});
        }
        if (issued.type == Type::SetProperty && code == kQelOk) {
            Confirm(issued.value);
        }
        if (code == kQelFailed && IsFaultText(error)) {
            m_Load.m_Lost.fetch_add(1);
            m_Load.m_FailedClearly.fetch_add(1);
            return;
        }
        if (QelSucceeded(code)) {
            m_Load.m_Succeeded.fetch_add(1);
        }
        if (issued.cancelled) {
            // Completed by the cancellation itself or by its next reply, or answered in full
            // before the worker saw the cancellation.
            m_Load.m_Cancelled.fetch_add(1);
            return;
        }
        CheckPayload(issued, code);
    }

    void CheckPayload(const Issued& issued, QelResult code) {
        const Golden& golden = *m_Load.m_Golden[static_cast<size_t>(m_Kind - 1)];
        switch (issued.type) {
        case Type::FindMob:
            ASSERT_EQ(code, kQelOk);
            EXPECT_EQ(FoundItems(issued.future.get()), golden.found[issued.query])
                << kQueries[issued.query];
            break;
        case Type::GetIndexStats:
            ASSERT_EQ(code, kQelOk);
            EXPECT_EQ(BinStats(issued.future.get()), golden.stats);
            break;
        case Type::GetProperty: {
            ASSERT_EQ(code, kQelOk);
            // A service that restarted since the value was set has forgotten it.
            const QStringList values = PropertyValues(issued.future.get());
            const QStringList allowed = SinceLastConfirmed(issued.allowed);
            EXPECT_TRUE(values.isEmpty() ||
                        (values.size() == 1 && allowed.contains(values.first())))
                << values.join(',').toStdString() << " not in " << allowed.join(',').toStdString();
            break;
        }
        case Type::SendAction:
            EXPECT_EQ(code, kQelFailed);
            EXPECT_EQ(ErrorText(issued.future.get()), QByteArray("Unknown action \"Ping\""));
            break;
        case Type::SendXML: {
            ASSERT_EQ(code, kQelOk);
            const QList<QByteArray> replies = TakeReplies(issued.future.get());
            ASSERT_EQ(replies.size(), 1);
            EXPECT_TRUE(replies[0].contains("MessageID=\"" + QByteArray::number(issued.id) + '"'));
            EXPECT_TRUE(replies[0].contains("Action=\"ActionCompleted\""));
            break;
        }
        default:
            EXPECT_EQ(code, kQelOk) << "type " << static_cast<int>(issued.type);
            break;
        }
    }

    SoakLoad& m_Load;
    Trel::ISearchClient* m_Client;
    int32_t m_Kind;
    int m_Index;
    int m_Requests;
    std::minstd_rand m_Random;
    QString m_Property;
    QStringList m_Sets;  // values set, from the last confirmed one on
    QString m_Confirmed; // the value of the last set the service confirmed
};

SoakLoad::SoakLoad(const Shape& shape) : m_Shape(shape) {
    TrelImpl::SearchClientTimings timings;
    timings.connectRetryMs = 20;
    timings.relaunchAfterLateDropMs = 50;
    timings.relaunchAfterEarlyDropMs = 50;
    timings.stopWaitMs = kSoakDeadlineMs;
    if (shape.chaos) {
        // A service that ran this long before it was killed counts as one that worked.
        timings.earlyDropWindowMs = 200;
    }
    TrelImpl::SetSearchClientTimings(timings);
}

SoakLoad::~SoakLoad() = default;

SoakLoad::Figures SoakLoad::Run() {
    Figures figures;
    m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    WriteProject();
    WarmUp();
    figures.heapBeforeKiB = HeapInUseKiB();
    const int threadsBefore = ThreadsOfThisProcess();
    const int descriptorsBefore = HandlesOfThisProcess();
    StartClients();
    LearnGolden();
    QElapsedTimer elapsed;
    elapsed.start();
    SoakChaos chaos([this](unsigned pick) { Cut(pick); }, m_Shape.maxStopMs,
                    static_cast<unsigned>(m_Shape.clients * 131 + m_Shape.requestsPerType));
    if (m_Shape.chaos) {
        chaos.Start();
    }
    if (m_Shape.chaos) {
        m_FaultCount = [&chaos] {
            const SoakChaos::Counts counts = chaos.Injected();
            return counts.kills + counts.stops + counts.cuts;
        };
    }
    RunHostThreads();
    chaos.Stop();
    m_FaultCount = nullptr;
    figures.seconds = elapsed.elapsed() / 1000.0;
    figures.requests = m_Issued.load();
    figures.lostToRestarts = m_Lost.load();
    figures.cancelled = m_Cancelled.load();
    figures.succeeded = m_Succeeded.load();
    figures.failedClearly = m_FailedClearly.load();
    const SoakChaos::Counts injected = chaos.Injected();
    figures.kills = injected.kills;
    figures.stops = injected.stops;
    figures.cuts = injected.cuts;
    figures.unthawed = injected.unthawed;
    EXPECT_EQ(m_RestartsDone.load(), m_Shape.restarts);
    CheckSettled();
    StopClients();
    CheckSettled();
    // Given back whole, buffers included, before the heap is measured.
    std::vector<Settled>().swap(m_Settled);
    std::vector<QelRef<Trel::ISearchFuture>>().swap(m_CutFutures);
    for (const QelRef<Trel::ISearchFuture>& restart : m_RestartFutures) {
        EXPECT_EQ(restart->CheckCompletion(), kQelOk) << "a restart request never completed";
    }
    m_RestartFutures.clear();
    m_Golden.clear();
    EXPECT_TRUE(
        WaitUntil([this] { return QelCanUnloadNow(m_Host.get()) == kQelOk; }, kSoakDeadlineMs))
        << GetObjectCount() << " components alive";
    m_Host.reset();
    EXPECT_TRUE(WaitUntil([] { return ChildServicePids().empty(); }, kSoakDeadlineMs))
        << ChildServicePids().size() << " service processes left";
    EXPECT_TRUE(WaitUntil([threadsBefore] { return ThreadsOfThisProcess() <= threadsBefore; },
                          kSoakDeadlineMs))
        << ThreadsOfThisProcess() - threadsBefore << " threads left";
    EXPECT_LE(HandlesOfThisProcess(), descriptorsBefore) << "descriptors left";
    figures.peakRssKiB = PeakResidentKiB();
    figures.heapAfterKiB = HeapInUseKiB();
    return figures;
}

void SoakLoad::WriteProject() {
    m_Project = m_Folder.filePath(QStringLiteral("project"));
    for (int b = 0; b < kBins; ++b) {
        const QString folder = m_Project + (b == 2 ? QStringLiteral("/B-Roll") : QString());
        QDir().mkpath(folder);
        QFile bin(folder + QStringLiteral("/Bin %1.bin").arg(b));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        for (int c = 0; c < kClipsPerBin; ++c) {
            const char* names[] = {"Market", "Church bell", "Harbour"};
            bin.write(QStringLiteral("%1 clip %2\t%3\tthe %4 sells bread at the market\n")
                          .arg(QString::fromLatin1(names[c % 3]))
                          .arg(c)
                          .arg(c % 4 != 0 ? 1 : 0)
                          .arg(c % 2 == 0 ? QStringLiteral("smith") : QStringLiteral("smyth"))
                          .toUtf8());
        }
    }
    const QJsonObject script{
        {QStringLiteral("rules"),
         QJsonArray{
             QJsonObject{
                 {QStringLiteral("action"), QStringLiteral("Restart")},
                 {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("exit"), 0}}}}},
             // A reply frame that announces more than it brings, then the connection closes.
             QJsonObject{{QStringLiteral("action"), QStringLiteral("ChaosCut")},
                         {QStringLiteral("steps"),
                          QJsonArray{QJsonObject{{QStringLiteral("rawHeader"),
                                                  QJsonObject{{QStringLiteral("id"), 0},
                                                              {QStringLiteral("length"), 4096}}},
                                                 {QStringLiteral("then"),
                                                  QStringLiteral("<?xml version=\"1.0\"")}},
                                     QJsonObject{{QStringLiteral("close"), true}}}}}}},
        {QStringLiteral("otherwise"), QStringLiteral("index")}};
    m_Script = WriteServiceScript(script);
}

// One client started and stopped, so that what the module and Qt set up once for the process
// (the thread that reaps finished worker threads, the process-start machinery) is in place before
// the threads and descriptors are counted.
void SoakLoad::WarmUp() {
    QelRef<Trel::ISearchClient> client;
    ASSERT_EQ(TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                              client.putVoid()),
              kQelOk);
    static_cast<TrelImpl::CSearchClient*>(client.get())->SetIndexerKind(1);
    ASSERT_EQ(client->AddServiceArgument(u"-project", Utf16(m_Project)), kQelOk);
    QelRef<Trel::ISearchFuture> init;
    ASSERT_EQ(client->Initialize(init.put()), kQelOk);
    ASSERT_EQ(init->WaitFor(kSoakDeadlineMs), kQelOk);
    QelRef<Trel::ISearchFuture> stop;
    ASSERT_EQ(client->Shutdown(stop.put()), kQelOk);
    ASSERT_EQ(stop->WaitFor(kSoakDeadlineMs), kQelOk);
    client.reset();
    EXPECT_TRUE(WaitUntil([] { return ChildServicePids().empty(); }, kSoakDeadlineMs));
}

// Clients of the three kinds in turn; clients of one kind share the service that serves the
// kind's name, the others' own services standing by.
void SoakLoad::StartClients() {
    for (int i = 0; i < m_Shape.clients; ++i) {
        QelRef<Trel::ISearchClient> client;
        ASSERT_EQ(TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                                  client.putVoid()),
                  kQelOk);
        static_cast<TrelImpl::CSearchClient*>(client.get())->SetIndexerKind(1 + i % 3);
        ASSERT_EQ(client->AddServiceArgument(u"-project", Utf16(m_Project)), kQelOk);
        ASSERT_EQ(client->AddServiceArgument(u"-script", Utf16(m_Script)), kQelOk);
        QelRef<Trel::ISearchFuture> init;
        ASSERT_EQ(client->Initialize(init.put()), kQelOk);
        ASSERT_EQ(init->WaitFor(kSoakDeadlineMs), kQelOk);
        ASSERT_EQ(init->GetResultCode(), kQelOk);
        m_Clients.push_back(std::move(client));
    }
}

void SoakLoad::LearnGolden() {
    for (int kind = 1; kind <= 3 && kind <= m_Shape.clients; ++kind) {
        Trel::ISearchClient* client = m_Clients[static_cast<size_t>(kind - 1)].get();
        auto golden = std::make_unique<Golden>();
        for (int q = 0; q < kQueryCount; ++q) {
            QelRef<Trel::ISearchFuture> search;
            ASSERT_EQ(client->FindMob(kQueries[q], 3, search.put()), kQelOk);
            ASSERT_EQ(search->WaitFor(kSoakDeadlineMs), kQelOk);
            ASSERT_EQ(search->GetResultCode(), kQelOk);
            golden->found[q] = FoundItems(search.get());
        }
        QelRef<Trel::ISearchFuture> stats;
        ASSERT_EQ(client->GetIndexStats(false, stats.put()), kQelOk);
        ASSERT_EQ(stats->WaitFor(kSoakDeadlineMs), kQelOk);
        golden->stats = BinStats(stats.get());
        EXPECT_EQ(golden->stats.size(), kBins);
        m_Golden.push_back(std::move(golden));
    }
}

void SoakLoad::RunHostThreads() {
    const int threads = m_Shape.clients * m_Shape.threadsPerClient;
    const int perThread = (m_Shape.requestsPerType * kTypes + threads - 1) / threads;
    std::vector<std::unique_ptr<HostThread>> hosts;
    for (int t = 0; t < threads; ++t) {
        const int c = t % m_Shape.clients;
        hosts.push_back(std::make_unique<HostThread>(*this, m_Clients[static_cast<size_t>(c)].get(),
                                                     1 + c % 3, t, perThread));
    }
    OnHostThreads(threads, [&hosts](int t) { hosts[static_cast<size_t>(t)]->Run(); });
}

// Called after every request: the thread whose request crosses the next fraction of the load
// makes the service of every kind exit, through the first client of that kind.
void SoakLoad::Restart() {
    static std::mutex s_Mutex;
    const int64_t total = int64_t(m_Shape.requestsPerType) * kTypes;
    const int done = m_RestartsDone.load();
    if (done >= m_Shape.restarts || m_Issued.load() < total * (done + 1) / (m_Shape.restarts + 1)) {
        return;
    }
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (m_RestartsDone.load() != done) {
        return;
    }
    for (int kind = 1; kind <= 3 && kind <= m_Shape.clients; ++kind) {
        QelRef<Trel::ISearchFuture> restart;
        EXPECT_EQ(m_Clients[static_cast<size_t>(kind - 1)]->SendAction("Restart", restart.put()),
                  kQelOk);
        m_RestartFutures.push_back(std::move(restart));
    }
    m_RestartsDone.store(done + 1);
}

bool SoakLoad::EnoughFaults() const {
    return !m_FaultCount || m_FaultCount() >= m_Shape.minFaults;
}

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int SoakLoad::WaitBudgetMs() const {
    if (!m_Stuck) {
        return kSoakDeadlineMs;
    }
    return static_cast<int>(qMax<int64_t>(0, m_GiveUpAt.load() - NowMs()));
}

// The first request that did not complete in time tells which services still run, then ends
// them all: requests of a service that is gone must fail at once, and whatever still waits
// after that is a fault of its own, reported when its short wait ends.
void SoakLoad::NoteStuck() {
    int64_t unset = 0;
    if (!m_GiveUpAt.compare_exchange_strong(unset, NowMs() + kAfterStuckMs)) {
        return;
    }
    m_Stuck.store(true);
    QStringList services;
    for (const qint64 pid : ChildServicePids()) {
        services << QString::number(pid);
        KillProcess(pid);
    }
    ADD_FAILURE() << "a request waited " << kSoakDeadlineMs
                  << " ms; services still running (now killed): "
                  << services.join(QLatin1Char(' ')).toStdString();
}

// Closes one client's connection in the middle of a reply frame.
void SoakLoad::Cut(unsigned pick) {
    QelRef<Trel::ISearchFuture> cut;
    EXPECT_EQ(m_Clients[pick % m_Clients.size()]->SendAction("ChaosCut", cut.put()), kQelOk);
    std::lock_guard<std::mutex> lock(m_CutMutex);
    m_CutFutures.push_back(std::move(cut));
}

// Every future completed once: its outcome is still the one its wait returned with. The cut
// requests themselves complete too, with a failure the fault explains.
void SoakLoad::CheckSettled() {
    std::lock_guard<std::mutex> lock(m_SettledMutex);
    for (const Settled& settled : m_Settled) {
        EXPECT_EQ(settled.future->GetResultCode(), settled.code);
        EXPECT_EQ(ErrorText(settled.future.get()), settled.error);
    }
    std::lock_guard<std::mutex> cuts(m_CutMutex);
    for (const QelRef<Trel::ISearchFuture>& cut : m_CutFutures) {
        ASSERT_EQ(cut->WaitFor(WaitBudgetMs()), kQelOk) << "a cut request never completed";
        const QByteArray error = ErrorText(cut.get());
        EXPECT_TRUE(cut->GetResultCode() == kQelFailed &&
                    (IsFaultText(error) || error == "Unknown action \"ChaosCut\""))
            << std::hex << cut->GetResultCode() << " " << error.constData();
    }
}

void SoakLoad::StopClients() {
    for (const QelRef<Trel::ISearchClient>& client : m_Clients) {
        QelRef<Trel::ISearchFuture> stop;
        ASSERT_EQ(client->Shutdown(stop.put()), kQelOk);
        ASSERT_EQ(stop->WaitFor(WaitBudgetMs()), kQelOk);
        EXPECT_EQ(stop->GetResultCode(), kQelOk);
    }
    m_Clients.clear();
}

} // namespace TrelTest
