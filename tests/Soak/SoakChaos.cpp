#include "tests/Soak/SoakChaos.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace TrelTest {

namespace {

// Quiet time between two faults, so that requests flow in between.
constexpr int kMinGapMs = 30;
constexpr int kMaxGapMs = 250;

const char* const kServicePrograms[] = {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"};

bool IsServiceProgram(const QByteArray& comm) {
    for (const char* program : kServicePrograms) {
        // The kernel keeps the first 15 bytes of a program's name.
        if (comm == QByteArray(program).left(15)) {
            return true;
        }
    }
    return false;
}

// The parent id and program name of a process, from /proc/PID/stat ("pid (comm) state ppid ...").
bool ReadStat(const QString& pid, int* parent, QByteArray* comm) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open) {
        return false;
    }
    *comm = line.mid(open + 1, close - open - 1);
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2) {
        return false;
    }
    *parent = rest[1].toInt();
    return true;
}

} // namespace

SoakChaos::SoakChaos(std::function<void(unsigned)> cut, int maxStopMs, unsigned seed)
    : m_Cut(std::move(cut)), m_MaxStopMs(maxStopMs), m_Random(seed) {}

SoakChaos::~SoakChaos() {
    Stop();
}

void SoakChaos::Start() {
    m_Thread = std::thread([this] { Run(); });
}

void SoakChaos::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

SoakChaos::Counts SoakChaos::Injected() const {
    return {m_Kills.load(), m_Stops.load(), m_Cuts.load()};
}

std::vector<int> SoakChaos::ServicePids() {
    std::vector<int> pids;
    const int self = static_cast<int>(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        int parent = 0;
        QByteArray comm;
        if (numeric && ReadStat(entry, &parent, &comm) && parent == self &&
            IsServiceProgram(comm)) {
            pids.push_back(pid);
        }
    }
    return pids;
}

bool SoakChaos::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return !m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Stopping; });
}

void SoakChaos::Run() {
    std::uniform_int_distribution<int> gap(kMinGapMs, kMaxGapMs);
    while (Pause(gap(m_Random))) {
        switch (m_Random() % 3) {
        case 0:
            Kill();
            break;
        case 1:
            Freeze();
            break;
        default:
            m_Cut(static_cast<unsigned>(m_Random()));
            m_Cuts.fetch_add(1);
            break;
        }
    }
}

void SoakChaos::Kill() {
    const std::vector<int> pids = ServicePids();
    if (pids.empty()) {
        return;
    }
    ::kill(pids[m_Random() % pids.size()], SIGKILL);
    m_Kills.fetch_add(1);
}

void SoakChaos::Freeze() {
    const std::vector<int> pids = ServicePids();
    if (pids.empty()) {
        return;
    }
    const int pid = pids[m_Random() % pids.size()];
    if (::kill(pid, SIGSTOP) != 0) {
        return;
    }
    m_Stops.fetch_add(1);
    // The freeze ends early when the load is over, so shutdown never meets a frozen service.
    std::uniform_int_distribution<int> length(1, m_MaxStopMs);
    Pause(length(m_Random));
    ::kill(pid, SIGCONT);
}

} // namespace TrelTest
