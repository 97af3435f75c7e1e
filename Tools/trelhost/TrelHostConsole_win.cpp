#include "Tools/trelhost/TrelHostConsole.h"

#include <atomic>
#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace TrelHost {

namespace {

std::atomic<bool> g_Interrupted{false};

// Runs on a thread of the system's. The first Ctrl-C or Ctrl-Break is taken (TRUE), so that
// trelhost can shut its client down; a later one gets the default handling, which ends the
// process.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    return g_Interrupted.exchange(true) ? FALSE : TRUE;
}

} // namespace

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

int StandardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void CatchInterrupt() {
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

bool InterruptRequested() {
    return g_Interrupted.load();
}

} // namespace TrelHost
