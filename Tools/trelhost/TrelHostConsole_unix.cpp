#include "Tools/trelhost/TrelHostConsole.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TrelHost {

namespace {

// Written by the signal handler: a lock-free atomic is safe to touch there.
std::atomic<bool> g_Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt flag is set by a handler");

extern "C" void OnInterrupt(int) {
    g_Interrupted.store(true);
    // The next Ctrl-C gets the default action: a host that hangs while shutting down can
    // still be stopped.
    std::signal(SIGINT, SIG_DFL);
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
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted waits carry on: the flag is read between the slices of every wait.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() {
    return g_Interrupted.load();
}

} // namespace TrelHost
