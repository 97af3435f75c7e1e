/*
 * Reads the CPU time and memory use of the calling process from getrusage, glibc's allocator
 * figures and /proc/self. No state is kept between calls, so a caller takes two readings and
 * subtracts. SettledHeapInUse is built on HeapInUse by polling it, and so blocks for as long as
 * the heap keeps changing, up to its deadline.
 */
#include "bench/ProcessMeter.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

constexpr int kSettlePollMs = 20;
constexpr int kSettleSamples = 5;
constexpr int kSettleDeadlineMs = 10000;

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
uint64_t StatusBytes(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            const QList<QByteArray> words = line.mid(prefix.size()).simplified().split(' ');
            // For "VmRSS:   1234 kB" the words are "1234" and "kB", giving 1234 * 1024 = 1263616
            // bytes.
            return words.isEmpty() ? 0 : words.first().toULongLong() * 1024;
        }
    }
    return 0;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

int ProcessMeter::UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return QThread::idealThreadCount();
    }
    return CPU_COUNT(&set);
}

double ProcessMeter::CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

uint64_t ProcessMeter::HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps on their own are counted only in hblkhd, so without it large
    // allocations would be missed.
    return info.uordblks + info.hblkhd;
}

uint64_t ProcessMeter::SettledHeapInUse() {
    const QDeadlineTimer deadline(kSettleDeadlineMs);
    uint64_t last = HeapInUse();
    int steady = 0;
    while (steady < kSettleSamples && !deadline.hasExpired()) {
        QThread::msleep(kSettlePollMs);
        const uint64_t now = HeapInUse();
        // One differing reading starts the count again, so a settled result means five equal
        // readings in a row, at least 100 ms without a change.
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return last;
}

void ProcessMeter::TrimHeap() {
    malloc_trim(0);
}

uint64_t ProcessMeter::ResidentBytes() {
    return StatusBytes("VmRSS");
}

uint64_t ProcessMeter::PeakResidentBytes() {
    return StatusBytes("VmHWM");
}

bool ProcessMeter::ResetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the high-water mark to the current resident size.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
