/*
 * Reads this process's peak resident memory from /proc and its heap use from glibc.
 */
#include "tests/Soak/ProcessMemory.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <malloc.h>

namespace TrelTest {

long PeakResidentKiB() {
    constexpr const char* kField = "VmHWM:";
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(kField)) {
            // A line such as "VmHWM:    5120 kB" is cut to "5120 kB" and then to 5120.
            return line.mid(int(qstrlen(kField))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

long HeapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks mapped on their own are in hblkhd, not in uordblks.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

} // namespace TrelTest
