/*
 * Asks the Linux kernel over a sock_diag netlink socket for a dump of the connected Unix sockets
 * and adds up the receive queues of those that carry the server's name. Accepted connections take
 * over the name of the listening socket, so they are found by the server's path. A failure on the
 * way discards the partial sum and gives -1, which keeps it apart from a true 0.
 */
#include "bench/KernelSocketQueue.h"

#include <QFile>
#include <QScopeGuard>

#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kReplyBytes = 64 * 1024;
constexpr uint32_t kEstablished = 1; // TCP_ESTABLISHED, the state of a connected stream socket

bool AskForUnixSockets(int fd) {
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_UNIX;
    // The field is a bit mask of states. Leaving listening sockets out matters because the kernel
    // reports their waiting connections, not bytes, as the receive queue.
    message.request.udiag_states = 1u << kEstablished;
    message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_RQLEN;
    return send(fd, &message, sizeof message, 0) == static_cast<ssize_t>(sizeof message);
}

// A server with access options binds its socket as "s" in a hidden folder of its own beside the
// path and then moves the socket file to the path, so the kernel keeps that first name.
bool IsServerName(const QByteArray& name, const QByteArray& path) {
    if (name == path) {
        return true;
    }
    // For "/tmp/srv" the prefix is "/tmp/.": "/tmp/.x1/s" matches, while "/tmp/.x1/y/s" fails the
    // last test, as its first slash after the prefix is not the one before the final "s".
    const int slash = path.lastIndexOf('/');
    const QByteArray hidden = path.left(slash + 1) + '.';
    if (slash < 0 || !name.startsWith(hidden) || !name.endsWith("/s")) {
        return false;
    }
    return name.indexOf('/', hidden.size()) == name.size() - 2;
}

// The receive queue of one socket when it is the server's, else 0.
int64_t QueuedIfNamed(const nlmsghdr* header, const QByteArray& path) {
    const auto* diag = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    int length = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *diag));
    bool named = false;
    int64_t queued = 0;
    for (const rtattr* attribute = reinterpret_cast<const rtattr*>(diag + 1);
         RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const char* data = static_cast<const char*>(RTA_DATA(attribute));
        const size_t size = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == UNIX_DIAG_NAME) {
            // The name may or may not end in a NUL, so strnlen stops at one or at the payload's
            // end.
            named = IsServerName(
                QByteArray(data, static_cast<int>(strnlen(data, RTA_PAYLOAD(attribute)))), path);
        } else if (attribute->rta_type == UNIX_DIAG_RQLEN && size >= sizeof(unix_diag_rqlen)) {
            unix_diag_rqlen lengths{};
            std::memcpy(&lengths, data, sizeof lengths);
            queued = lengths.udiag_rqueue;
        }
    }
    // The decision waits until all attributes are read, so their order does not matter.
    return named ? queued : 0;
}

} // namespace

int64_t KernelSocketQueue::QueuedForServer(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int netlink = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0) {
        return -1;
    }
    const auto closeNetlink = qScopeGuard([netlink]() { close(netlink); });
    if (!AskForUnixSockets(netlink)) {
        return -1;
    }
    int64_t total = 0;
    alignas(nlmsghdr) char buffer[kReplyBytes];
    // A dump can span several datagrams, each holding several messages; NLMSG_DONE marks its end,
    // so the sum is returned only there.
    for (;;) {
        const ssize_t received = recv(netlink, buffer, sizeof buffer, 0);
        if (received <= 0) {
            return -1;
        }
        int left = static_cast<int>(received);
        for (const nlmsghdr* header = reinterpret_cast<const nlmsghdr*>(buffer);
             NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                return total;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return -1;
            }
            total += QueuedIfNamed(header, name);
        }
    }
}
