#include "tests/Support/ProcessControl.h"

#include <QProcess>

#include <windows.h>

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

} // namespace

bool ProcessAlive(qint64 pid) {
    const ProcessHandle process(pid, SYNCHRONIZE);
    return process.get() && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

bool EndProcess(qint64 pid) {
    const ProcessHandle process(pid, PROCESS_TERMINATE);
    return process.get() && TerminateProcess(process.get(), kEndedExitCode);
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
