#pragma once

// Kept free of Qt: the Windows half is compiled against the system headers alone.
#include <cstdint>
#include <string>

namespace TrelImpl {

// Who runs the process at the other end of a connected local socket.
struct PeerIdentity {
    // True only when the system confirmed that the peer runs as this process's own user.
    bool sameUser = false;
    // True when the system named the peer's user (whoever it is); false when it could not.
    bool userKnown = false;
    // The peer's user as the system names it ("uid 1000", "SID S-1-5-21-..."), for the log;
    // says what is known of the peer when its user could not be read.
    std::string user;
};

// Asks the system who serves the other end of `descriptor`, the native handle of a connected
// local socket as QLocalSocket::socketDescriptor() gives it (a socket descriptor on Unix, the
// named pipe's HANDLE on Windows). A peer whose user the system cannot tell is never taken for
// the same user.
PeerIdentity PeerIdentityOf(std::intptr_t descriptor);

} // namespace TrelImpl
