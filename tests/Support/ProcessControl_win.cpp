#include "tests/Support/ProcessControl.h"

#include <QProcess>

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <vector>

namespace TrelTest {

namespace {

// Owns one process handle.
class ProcessHandle {
public:
    ProcessHandle(qint64 pid, DWORD access)
        : m_Handle(pid > 0 ? OpenProcess(access, FALSE, static_cast<DWORD>(pid)) : nullptr) {}
    ~ProcessHandle() {
        if (m_Handle) {
            CloseHandle(m_Handle);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    HANDLE get() const { return m_Handle; }

private:
    HANDLE m_Handle;
};

// What TerminateProcess gives the ended process as its exit code.
constexpr UINT kEndedExitCode = 1;

// Owns one thread handle.
class ThreadHandle {
public:
    explicit ThreadHandle(DWORD threadId)
        : m_Handle(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId)) {}
    ~ThreadHandle() {
        if (m_Handle) {
            CloseHandle(m_Handle);
        }
    }
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    HANDLE get() const { return m_Handle; }

private:
    HANDLE m_Handle;
};

// Suspends or resumes every thread of the process; true when any thread was reached.
bool ForEachThreadOf(qint64 pid, DWORD (*action)(HANDLE)) {
    if (pid <= 0) {
        return false;
    }
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool any = false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != static_cast<DWORD>(pid)) {
            continue;
        }
        const ThreadHandle thread(entry.th32ThreadID);
        if (thread.get() && action(thread.get()) != static_cast<DWORD>(-1)) {
            any = true;
        }
    }
    CloseHandle(snapshot);
    return any;
}

} // namespace

bool ProcessAlive(qint64 pid) {
    const ProcessHandle process(pid, SYNCHRONIZE);
    return process.get() && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

bool EndProcess(qint64 pid) {
    const ProcessHandle process(pid, PROCESS_TERMINATE);
    return process.get() && TerminateProcess(process.get(), kEndedExitCode);
}

bool KillProcess(qint64 pid) {
    return EndProcess(pid);
}

bool FreezeProcess(qint64 pid) {
    return ForEachThreadOf(pid, SuspendThread);
}

void ThawProcess(qint64 pid) {
    ForEachThreadOf(pid, ResumeThread);
}

namespace {

// Copies `size` bytes at `address` in another process.
bool ReadFrom(HANDLE process, const void* address, void* into, SIZE_T size) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, into, size, &read) && read == size;
}

// The command line the process was created with, as its own parameter block holds it.
bool RawCommandLine(qint64 pid, std::wstring* text) {
    const ProcessHandle process(pid, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    if (!process.get() || NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic,
                                                    sizeof basic, &size) != 0) {
        return false;
    }
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (!ReadFrom(process.get(), basic.PebBaseAddress, &peb, sizeof peb) ||
        !ReadFrom(process.get(), peb.ProcessParameters, &parameters, sizeof parameters)) {
        return false;
    }
    std::vector<wchar_t> buffer(parameters.CommandLine.Length / sizeof(wchar_t));
    if (!ReadFrom(process.get(), parameters.CommandLine.Buffer, buffer.data(),
                  parameters.CommandLine.Length)) {
        return false;
    }
    text->assign(buffer.begin(), buffer.end());
    return true;
}

} // namespace

// The program gets one text and splits it itself; the services split it the way
// CommandLineToArgvW does.
QStringList CommandLineOf(qint64 pid) {
    std::wstring text;
    int count = 0;
    LPWSTR* words = RawCommandLine(pid, &text) ? CommandLineToArgvW(text.c_str(), &count) : nullptr;
    if (!words) {
        return {QStringLiteral("<unreadable>")};
    }
    QStringList result;
    for (int i = 1; i < count; ++i) {
        result << QString::fromWCharArray(words[i]);
    }
    LocalFree(words);
    return result;
}

void PrepareForTerminateRequests(QProcess& process) {
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP;
    });
}

// A console event reaches only processes that share the sender's console.
bool CanRequestTerminate() {
    return GetConsoleWindow() != nullptr;
}

bool RequestTerminate(QProcess& process) {
    const qint64 pid = process.processId();
    return process.state() == QProcess::Running && pid > 0 &&
           GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid));
}

} // namespace TrelTest
