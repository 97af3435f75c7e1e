#pragma once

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
};

} // namespace TrelImpl
