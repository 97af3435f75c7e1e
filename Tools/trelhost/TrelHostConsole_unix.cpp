#include "Tools/trelhost/TrelHostConsole.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace TrelHost {

namespace {

// Written by the signal handler: a lock-free atomic is safe to touch there.
std::atomic<bool> g_Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag is set by a handler");

// A signal that ends trelhost at once goes through this pipe to a thread of its own, which
// removes the run's service folder (no handler may do that) and then lets the signal take
// its default course, so that whoever sent it sees trelhost end by it as before.
int g_EndPipe[2] = {-1, -1};

std::mutex g_FolderMutex;
QString* g_Folder = nullptr; // guarded by g_FolderMutex; never freed, the thread may outlive main

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void EndBySignal(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

extern "C" void OnSignal(int signalNumber) {
    // The first Ctrl-C only asks for an orderly end, which the waits see; any later one, and a
    // termination or hang-up, ends trelhost now: a host that hangs while shutting down can
    // still be stopped.
    if (signalNumber == SIGINT && !g_Interrupted.exchange(true)) {
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (::write(g_EndPipe[1], &byte, 1) != 1) {
        EndBySignal(signalNumber);
    }
}

// The run's service may still be starting when the signal comes, and it goes on creating its
// lock file and socket in the folder by path while the folder is emptied; an entry made after
// the folder was listed would keep it from being removed. So the folder is first moved to a
// name nobody else uses: from then on the service's paths lead nowhere and its next entry
// fails, and only a call already under way can still land in the moved folder, which a further
// pass removes.
constexpr const char* kEndingSuffix = ".ending";
constexpr int kRemovalPasses = 3;

void RemoveFolder(const QString& folder) {
    const QString moved = folder + QLatin1String(kEndingSuffix);
    const QString gone = QDir().rename(folder, moved) ? moved : folder;
    for (int pass = 0; pass < kRemovalPasses && QFileInfo::exists(gone); ++pass) {
        QDir(gone).removeRecursively();
    }
}

void RemoveFolderAndEnd() {
    unsigned char byte = 0;
    while (::read(g_EndPipe[0], &byte, 1) != 1) {
    }
    {
        const std::lock_guard<std::mutex> lock(g_FolderMutex);
        if (!g_Folder->isEmpty()) {
            RemoveFolder(*g_Folder);
        }
    }
    EndBySignal(byte);
}

} // namespace

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

int StandardErrorColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

void CatchInterrupt() {
    g_Folder = new QString();
    if (::pipe(g_EndPipe) != 0) {
        return; // the signals keep their default action
    }
    ::fcntl(g_EndPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_EndPipe[1], F_SETFD, FD_CLOEXEC);
    std::thread(&RemoveFolderAndEnd).detach();
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits carry on: the flag is read between the slices of every wait.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kEndingSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

bool InterruptRequested() {
    return g_Interrupted.load();
}

void ReadStandardInputAsBytes() {}

void RemoveOnSignal(const QString& folder) {
    if (!g_Folder) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_FolderMutex);
    *g_Folder = folder;
}

} // namespace TrelHost
