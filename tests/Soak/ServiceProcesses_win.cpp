/*
 * Finds the service programs among this process's children from a system-wide process snapshot,
 * and counts this process's own threads and handles. A failed snapshot gives an empty list, the
 * same as having no children.
 */
#include "tests/Soak/ServiceProcesses.h"

#include "Implementation/Orm/TrelSearch/Client/OwnedHandle_win.h"
#include "tests/Support/ThreadsOfProcess_win.h"

#include <windows.h>

#include <tlhelp32.h>

namespace TrelTest {

namespace {

using TrelImpl::OwnedHandle;

const wchar_t* const kServicePrograms[] = {L"ZentBinIndexer.exe", L"ZentPhoneticIndexer.exe",
                                           L"ZentSearch.exe"};

bool IsServiceProgram(const wchar_t* exe) {
    for (const wchar_t* program : kServicePrograms) {
        // Compares without regard to case, as Windows does with file names.
        if (lstrcmpiW(exe, program) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<qint64> ChildServicePids() {
    std::vector<qint64> pids;
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) {
        return pids;
    }
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        // The snapshot covers all processes, so both the parent and the name have to match.
        if (entry.th32ParentProcessID == self && IsServiceProgram(entry.szExeFile)) {
            pids.push_back(entry.th32ProcessID);
        }
    }
    return pids;
}

int ThreadsOfThisProcess() {
    int count = 0;
    ForEachThreadOf(GetCurrentProcessId(), [&count](DWORD) { ++count; });
    return count;
}

int HandlesOfThisProcess() {
    DWORD count = 0;
    // -1 means unknown, which no real count can be.
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

} // namespace TrelTest
