#include "tests/Support/ProcessControl.h"

#include "Implementation/Orm/TrelSearch/Client/OwnedHandle_win.h"
#include "tests/Support/ThreadsOfProcess_win.h"

#include <QProcess>

#include <windows.h>

#include <shellapi.h>
#include <winternl.h>

#include <vector>

namespace TrelTest {

namespace {

using TrelImpl::OwnedHandle;

// A handle on the process with this id, with the given access; none for an id no process has.
OwnedHandle OpenProcessById(qint64 pid, DWORD access) {
    return OwnedHandle(pid > 0 ? OpenProcess(access, FALSE, static_cast<DWORD>(pid)) : nullptr);
}

// What TerminateProcess gives the ended process as its exit code.
constexpr UINT kEndedExitCode = 1;

// Suspends or resumes every thread of the process; true when any thread was reached.
bool ApplyToThreadsOf(qint64 pid, DWORD (*action)(HANDLE)) {
    if (pid <= 0) {
        return false;
    }
    bool any = false;
    ForEachThreadOf(static_cast<DWORD>(pid), [action, &any](DWORD threadId) {
        const OwnedHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
        if (thread.valid() && action(thread.get()) != static_cast<DWORD>(-1)) {
            any = true;
        }
    });
    return any;
}

} // namespace

bool ProcessAlive(qint64 pid) {
    const OwnedHandle process = OpenProcessById(pid, SYNCHRONIZE);
    return process.valid() && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

bool EndProcess(qint64 pid) {
    const OwnedHandle process = OpenProcessById(pid, PROCESS_TERMINATE);
    return process.valid() && TerminateProcess(process.get(), kEndedExitCode);
}

bool KillProcess(qint64 pid) {
    return EndProcess(pid);
}

bool FreezeProcess(qint64 pid) {
    return ApplyToThreadsOf(pid, SuspendThread);
}

namespace {

// Resumes a thread until its suspend count is zero; false when a resume fails.
bool ResumeFully(HANDLE thread) {
    for (;;) {
        const DWORD previous = ResumeThread(thread);
        if (previous == static_cast<DWORD>(-1)) {
            return false;
        }
        if (previous <= 1) {
            return true;
        }
    }
}

// True when the thread is suspended; a thread that can no longer be opened has ended.
bool StaysSuspended(DWORD threadId) {
    const OwnedHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread.valid()) {
        return false;
    }
    // Suspending reports the count it found; the resume gives back what was just added.
    const DWORD previous = SuspendThread(thread.get());
    if (previous == static_cast<DWORD>(-1)) {
        return false;
    }
    ResumeThread(thread.get());
    return previous != 0;
}

} // namespace

// Every thread is resumed fully and then checked in a second snapshot, which also sees a
// thread the first one missed.
bool ThawProcess(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    ForEachThreadOf(static_cast<DWORD>(pid), [](DWORD threadId) {
        const OwnedHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
        if (thread.valid()) {
            ResumeFully(thread.get());
        }
    });
    bool suspended = false;
    ForEachThreadOf(static_cast<DWORD>(pid), [&suspended](DWORD threadId) {
        suspended = suspended || StaysSuspended(threadId);
    });
    return !suspended || !ProcessAlive(pid);
}

namespace {

// Copies `size` bytes at `address` in another process.
bool ReadFrom(HANDLE process, const void* address, void* into, SIZE_T size) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, into, size, &read) && read == size;
}

// The command line the process was created with, as its own parameter block holds it.
bool RawCommandLine(qint64 pid, std::wstring* text) {
    const OwnedHandle process = OpenProcessById(pid, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    if (!process.valid() || NtQueryInformationProcess(process.get(), ProcessBasicInformation,
                                                      &basic, sizeof basic, &size) != 0) {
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
