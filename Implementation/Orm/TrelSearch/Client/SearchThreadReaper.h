#pragma once

#include <functional>

class QThread;

namespace TrelImpl {

// Deletes the worker threads once they have finished. A worker thread's QThread object cannot
// delete itself, and the host thread that created it may have no event loop to run a deferred
// delete (nor does any thread once the host's application object is gone); so each finished
// thread is handed, by a direct call from its own end, to one module-wide thread that waits for
// it to return and deletes it. When the module is unloaded that thread waits for every worker
// thread it adopted, so no thread still runs the plug-in's code after it is gone.
class SearchThreadReaper {
public:
    // Takes over the deletion of `thread`; called before the thread is started. False when the
    // reaper's own thread cannot run (the system made no thread for it): then nothing is taken.
    static bool Adopt(QThread* thread);
    // Gives back a thread whose start failed, so that it is no longer waited for; the caller
    // deletes it.
    static void Disown(QThread* thread);
    // Runs `then` on the reaper's thread once `thread` has returned, or at once where `thread`
    // is not one the reaper waits for. What the host is told at a thread's end (its stop) is
    // told only when the thread has truly ended, so a host that goes on to exit never ends the
    // process while the thread still winds down (on Windows the exit would then wait for ever
    // on what the thread held).
    static void AfterEnd(QThread* thread, std::function<void()> then);
};

} // namespace TrelImpl
