#pragma once

#include <QString>

#include <cstdint>

// What the kernel holds for a local server: the bytes waiting in the receive queues of the
// connections it accepted (Linux sock_diag). With the server stopped, that is how much of what
// its clients wrote has left their processes.
class KernelSocketQueue {
public:
    // The bytes queued to be read on every connected socket of the server at `path`; -1 when
    // the system would not tell.
    static int64_t QueuedForServer(const QString& path);
};
