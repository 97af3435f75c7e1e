#pragma once

class QThread;

namespace TrelImpl {

// Deletes the worker threads once they have finished. A worker thread's QThread object cannot
// delete itself, and the host thread that created it may have no event loop to run a deferred
// delete; so finished threads are handed to one module-wide thread with an event loop, whose
// only job is to delete them. When the module is unloaded it waits for every worker thread it
// adopted, so no thread still runs the plug-in's code after it is gone.
class SearchThreadReaper {
public:
    // Takes over the deletion of `thread` (not yet started), from the thread that created it.
    static void Adopt(QThread* thread);
};

} // namespace TrelImpl
