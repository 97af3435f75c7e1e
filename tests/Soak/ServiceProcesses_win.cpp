#include "tests/Soak/ServiceProcesses.h"

#include <windows.h>

#include <tlhelp32.h>

#include <functional>

namespace TrelTest {

namespace {

const wchar_t* const kServicePrograms[] = {L"ZentBinIndexer.exe", L"ZentPhoneticIndexer.exe",
                                           L"ZentSearch.exe"};

// Owns one handle.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (m_Handle) {
            CloseHandle(m_Handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_Handle; }

private:
    HANDLE m_Handle;
};

bool IsServiceProgram(const wchar_t* exe) {
    for (const wchar_t* program : kServicePrograms) {
        if (lstrcmpiW(exe, program) == 0) {
            return true;
        }
    }
    return false;
}

// Calls `visit` with every thread of the process `pid`.
void ForEachThread(DWORD pid, const std::function<void(DWORD)>& visit) {
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.get()) {
        return;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == pid) {
            visit(entry.th32ThreadID);
        }
    }
}

} // namespace

std::vector<qint64> ChildServicePids() {
    std::vector<qint64> pids;
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.get()) {
        return pids;
    }
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == self && IsServiceProgram(entry.szExeFile)) {
            pids.push_back(entry.th32ProcessID);
        }
    }
    return pids;
}

int ThreadsOfThisProcess() {
    int count = 0;
    ForEachThread(GetCurrentProcessId(), [&count](DWORD) { ++count; });
    return count;
}

int HandlesOfThisProcess() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

} // namespace TrelTest
