#include "StandIns/Services/ProcessLifeline.h"

#include <QMetaObject>
#include <QTimer>

#include <mutex>
#include <system_error>
#include <thread>

#include <windows.h>

namespace TrelService {

namespace {

// Windows closes a console process this long after its close, log-off or shut-down event
// handler returns, or after about 5 s in any case; the service uses the time to end cleanly.
constexpr DWORD kCloseGraceMs = 4000;

bool InputIsOpen(HANDLE input) {
    // GetFileType also answers "unknown" for a valid handle, with no error set.
    SetLastError(NO_ERROR);
    return input != nullptr && input != INVALID_HANDLE_VALUE &&
           (GetFileType(input) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR);
}

} // namespace

// Windows has no signals and its event loop cannot watch a pipe, so standard input is read
// by a thread of its own, and terminate requests arrive as console control events on a
// thread the system starts. Both reach the lifeline only through the guard below, and only
// while it exists.
class ProcessLifeline::Watchers {
public:
    static void Attach(ProcessLifeline* lifeline);
    static void Detach();
    static void PostEnd();
    static void ReadUntilEnd(HANDLE input);
    static BOOL WINAPI OnConsoleControl(DWORD event);

private:
    static std::mutex s_Mutex;
    static ProcessLifeline* s_Lifeline; // guarded by s_Mutex; null once the lifeline is gone
    static HANDLE s_Gone;               // set once the lifeline is gone
};

std::mutex ProcessLifeline::Watchers::s_Mutex;
ProcessLifeline* ProcessLifeline::Watchers::s_Lifeline = nullptr;
HANDLE ProcessLifeline::Watchers::s_Gone = nullptr;

void ProcessLifeline::Watchers::Attach(ProcessLifeline* lifeline) {
    const std::lock_guard<std::mutex> lock(s_Mutex);
    s_Lifeline = lifeline;
    if (!s_Gone) {
        s_Gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
}

void ProcessLifeline::Watchers::Detach() {
    const std::lock_guard<std::mutex> lock(s_Mutex);
    s_Lifeline = nullptr;
    if (s_Gone) {
        SetEvent(s_Gone);
    }
}

void ProcessLifeline::Watchers::PostEnd() {
    const std::lock_guard<std::mutex> lock(s_Mutex);
    if (ProcessLifeline* lifeline = s_Lifeline) {
        QMetaObject::invokeMethod(
            lifeline, [lifeline]() { lifeline->End(); }, Qt::QueuedConnection);
    }
}

// Whatever the host writes is read and dropped; only the end of the input matters.
void ProcessLifeline::Watchers::ReadUntilEnd(HANDLE input) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    }
    PostEnd();
}

BOOL WINAPI ProcessLifeline::Watchers::OnConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        PostEnd();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process is ended as soon as this returns: wait for the service to finish first.
        PostEnd();
        if (s_Gone) {
            WaitForSingleObject(s_Gone, kCloseGraceMs);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

ProcessLifeline::ProcessLifeline(QObject* parent) : QObject(parent) {
    Watchers::Attach(this);
}

ProcessLifeline::~ProcessLifeline() {
    SetConsoleCtrlHandler(&Watchers::OnConsoleControl, FALSE);
    Watchers::Detach();
}

bool ProcessLifeline::Watch(QString* problem) {
    if (!SetConsoleCtrlHandler(&Watchers::OnConsoleControl, TRUE)) {
        *problem = QStringLiteral("cannot install the console control handler (error %1)")
                       .arg(GetLastError());
        return false;
    }
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!InputIsOpen(input)) {
        // No input at all: nobody holds the service's life, so it ends at once.
        QTimer::singleShot(0, this, &ProcessLifeline::End);
        return true;
    }
    try {
        // The reader stays blocked in ReadFile until the input ends; it is never joined, so a
        // service that ends for another reason does not wait for its host to close the pipe.
        std::thread(&Watchers::ReadUntilEnd, input).detach();
    } catch (const std::system_error& error) {
        *problem = QStringLiteral("cannot start the input reader: %1").arg(error.what());
        return false;
    }
    return true;
}

} // namespace TrelService
