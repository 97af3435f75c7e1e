#include "Implementation/Orm/TrelSearch/Client/PeerIdentity.h"

#include <climits>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace TrelImpl {

namespace {

// The effective uid the kernel recorded for the peer when it called listen(), so a process
// cannot pass itself off as another user afterwards.
bool PeerUid(int fd, uid_t* uid) {
#if defined(__linux__)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    *uid = credentials.uid;
    return true;
#else
    gid_t gid = 0;
    return ::getpeereid(fd, uid, &gid) == 0;
#endif
}

} // namespace

PeerIdentity PeerIdentityOf(std::intptr_t descriptor) {
    PeerIdentity identity;
    uid_t uid = 0;
    if (descriptor < 0 || descriptor > INT_MAX || !PeerUid(static_cast<int>(descriptor), &uid)) {
        identity.user = "an unknown user";
        return identity;
    }
    identity.user = "uid " + std::to_string(uid);
    identity.userKnown = true;
    identity.sameUser = uid == ::geteuid();
    return identity;
}

} // namespace TrelImpl
