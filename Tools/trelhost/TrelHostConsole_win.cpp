#include "Tools/trelhost/TrelHostConsole.h"

#include <QDir>

#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <stdio.h>
#include <windows.h>

namespace TrelHost {

namespace {

std::atomic<bool> g_Interrupted{false};

std::mutex g_FolderMutex;
QString* g_Folder = nullptr; // guarded by g_FolderMutex; never freed, handlers may outlive main

void RemoveFolder() {
    const std::lock_guard<std::mutex> lock(g_FolderMutex);
    if (g_Folder && !g_Folder->isEmpty()) {
        QDir(*g_Folder).removeRecursively();
    }
}

// Runs on a thread of the system's. The first Ctrl-C or Ctrl-Break is taken (TRUE), so that
// trelhost can shut its client down; a later one, and the console's close, get the default
// handling, which ends the process, once the run's service folder is gone.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (event != CTRL_CLOSE_EVENT && !g_Interrupted.exchange(true)) {
        return TRUE;
    }
    RemoveFolder();
    return FALSE;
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
    g_Folder = new QString();
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

bool InterruptRequested() {
    return g_Interrupted.load();
}

void ReadStandardInputAsBytes() {
    _setmode(_fileno(stdin), _O_BINARY);
}

void RemoveOnSignal(const QString& folder) {
    if (!g_Folder) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_FolderMutex);
    *g_Folder = folder;
}

} // namespace TrelHost
