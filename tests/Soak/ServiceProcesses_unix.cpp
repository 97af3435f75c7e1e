#include "tests/Soak/ServiceProcesses.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <unistd.h>

namespace TrelTest {

namespace {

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
bool ReadStat(const QString& pid, qint64* parent, QByteArray* comm) {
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
    *parent = rest[1].toLongLong();
    return true;
}

int EntriesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

} // namespace

std::vector<qint64> ChildServicePids() {
    std::vector<qint64> pids;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        qint64 parent = 0;
        QByteArray comm;
        if (numeric && ReadStat(entry, &parent, &comm) && parent == self &&
            IsServiceProgram(comm)) {
            pids.push_back(pid);
        }
    }
    return pids;
}

int ThreadsOfThisProcess() {
    return EntriesIn(QStringLiteral("/proc/self/task"));
}

// The listing itself holds one descriptor while it reads the folder, every time alike.
int HandlesOfThisProcess() {
    return EntriesIn(QStringLiteral("/proc/self/fd"));
}

} // namespace TrelTest
