#pragma once

namespace TrelImpl {

// The application object that Qt's worker threads need before they can run an event loop.
// A host that made one in the Qt the module uses keeps it, untouched. In a process without one
// (a host with no Qt, or with a Qt of its own), the module makes its own at the first
// Initialize, on a thread it owns, says so in one log line, and ends it when the module is
// unloaded; it is never handed to the host, and no event loop of the host is needed.
//
// Threads: any host thread may call Ensure; calls are serialised by a module-wide mutex.
class ModuleApplication {
public:
    // Null when the process has an application object (the host's or the module's own); else a
    // text saying why none could be provided. Returns within a bounded time.
    static const char* Ensure();
};

} // namespace TrelImpl
