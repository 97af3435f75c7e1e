#include "tests/Security/Impostor.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kMaxPeers = 32;
constexpr int kMaxDescriptor = 4096;

struct ChildPipes {
    int control;
    int progress;
    int answer;
};

// The child keeps only its pipes: a copy of the test's sockets or of a service's standard
// input would keep those open after their owners closed them.
void CloseInherited(const ChildPipes& keep) {
    for (int fd = STDERR_FILENO + 1; fd < kMaxDescriptor; ++fd) {
        if (fd != keep.control && fd != keep.progress && fd != keep.answer) {
            ::close(fd);
        }
    }
}

int Listen(const sockaddr_un& address) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, kMaxPeers) != 0) {
        return -1;
    }
    return listener;
}

void Forge(int fd, const QByteArray& forged) {
    (void)!::send(fd, forged.constData(), static_cast<size_t>(forged.size()),
                  MSG_NOSIGNAL | MSG_DONTWAIT);
}

Impostor::Report Serve(int listener, const ChildPipes& pipes, const QByteArray& forged) {
    Impostor::Report report;
    pollfd fds[kMaxPeers + 2] = {};
    fds[0] = {pipes.control, POLLIN, 0};
    fds[1] = {listener, POLLIN, 0};
    int peers = 0;
    char buffer[4096];
    for (;;) {
        if (::poll(fds, static_cast<nfds_t>(peers + 2), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return report;
        }
        if (fds[0].revents != 0) {
            return report;
        }
        if (fds[1].revents & POLLIN) {
            const int peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (peer >= 0) {
                ++report.connections;
                (void)!::write(pipes.progress, "c", 1);
                Forge(peer, forged);
                if (peers < kMaxPeers) {
                    fds[2 + peers++] = {peer, POLLIN, 0};
                } else {
                    ::close(peer);
                }
            }
        }
        for (int i = 2; i < peers + 2;) {
            if (fds[i].revents == 0) {
                ++i;
                continue;
            }
            const ssize_t count = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (count > 0) {
                report.received += count;
                Forge(fds[i].fd, forged);
                ++i;
            } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                ++i;
            } else {
                ::close(fds[i].fd);
                fds[i] = fds[peers + 1];
                --peers;
            }
        }
    }
}

[[noreturn]] void RunChild(const sockaddr_un& address, uid_t uid, const ChildPipes& pipes,
                           const QByteArray& forged) {
    CloseInherited(pipes);
    Impostor::Started started = Impostor::Started::Listening;
    int listener = -1;
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
        started = Impostor::Started::CannotBecomeUser;
    } else if ((listener = Listen(address)) < 0) {
        started = Impostor::Started::CannotListen;
    }
    (void)!::write(pipes.answer, &started, sizeof started);
    if (started == Impostor::Started::Listening) {
        const Impostor::Report report = Serve(listener, pipes, forged);
        (void)!::write(pipes.answer, &report, sizeof report);
    }
    ::_exit(0);
}

template <typename T> bool ReadWhole(int fd, T* value) {
    return ::read(fd, value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
}

} // namespace

Impostor::~Impostor() {
    Stop();
}

Impostor::Started Impostor::Start(const QString& path, uid_t uid, const QByteArray& forged) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::strncpy(address.sun_path, bytes.constData(), sizeof address.sun_path - 1);
    // Close-on-exec, so no service that the test starts meanwhile holds the control pipe open.
    int control[2], progress[2], answer[2];
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(progress, O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::pipe2(answer, O_CLOEXEC) != 0) {
        return Started::CannotListen;
    }
    m_Child = ::fork();
    if (m_Child == 0) {
        ::close(control[1]);
        ::close(progress[0]);
        ::close(answer[0]);
        RunChild(address, uid, {control[0], progress[1], answer[1]}, forged);
    }
    ::close(control[0]);
    ::close(progress[1]);
    ::close(answer[1]);
    m_Control = control[1];
    m_Progress = progress[0];
    m_Answer = answer[0];
    Started started = Started::CannotListen;
    if (m_Child < 0 || !ReadWhole(m_Answer, &started)) {
        started = Started::CannotListen;
    }
    if (started != Started::Listening) {
        Stop();
    }
    return started;
}

int Impostor::Connections() {
    char bytes[256];
    ssize_t count = 0;
    while (m_Progress >= 0 && (count = ::read(m_Progress, bytes, sizeof bytes)) > 0) {
        m_Connections += static_cast<int>(count);
    }
    return m_Connections;
}

Impostor::Report Impostor::Stop() {
    if (m_Child <= 0) {
        return m_Report;
    }
    ::close(m_Control);
    if (!ReadWhole(m_Answer, &m_Report)) {
        m_Report = Report{};
    }
    Connections();
    ::close(m_Progress);
    ::close(m_Answer);
    ::waitpid(m_Child, nullptr, 0);
    m_Child = -1;
    m_Control = m_Progress = m_Answer = -1;
    return m_Report;
}
