/*
 * Walks a system-wide thread snapshot and passes a callback the ids of the threads that belong to
 * one process.
 */
#include "tests/Support/ThreadsOfProcess_win.h"

#include "Implementation/Orm/TrelSearch/Client/OwnedHandle_win.h"

#include <tlhelp32.h>

namespace TrelTest {

void ForEachThreadOf(DWORD pid, const std::function<void(DWORD threadId)>& visit) {
    const TrelImpl::OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.valid()) {
        return;
    }
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize already holds the structure's size.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == pid) {
            visit(entry.th32ThreadID);
        }
    }
}

} // namespace TrelTest
