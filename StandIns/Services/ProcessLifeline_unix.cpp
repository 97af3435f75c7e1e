#include "StandIns/Services/ProcessLifeline.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TrelService {

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int g_SignalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
    const char byte = 1;
    const ssize_t written = ::write(g_SignalPipe[0], &byte, 1);
    (void)written;
}

bool InstallHandler(int signalNumber) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

bool InputIsOpen() {
    return ::fcntl(STDIN_FILENO, F_GETFD) != -1;
}

// Whatever the host writes is read and dropped; true once the input has ended.
bool DrainInput() {
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    return !(count > 0 || (count < 0 && (errno == EINTR || errno == EAGAIN)));
}

} // namespace

class ProcessLifeline::Watchers {
public:
    std::unique_ptr<QSocketNotifier> input;
    std::unique_ptr<QSocketNotifier> signal;
};

ProcessLifeline::ProcessLifeline(QObject* parent)
    : QObject(parent), m_Watchers(std::make_unique<Watchers>()) {}

ProcessLifeline::~ProcessLifeline() = default;

bool ProcessLifeline::Watch(QString* problem) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_SignalPipe) != 0) {
        *problem = QStringLiteral("cannot make the signal pipe: %1").arg(qt_error_string(errno));
        return false;
    }
    m_Watchers->signal = std::make_unique<QSocketNotifier>(g_SignalPipe[1], QSocketNotifier::Read);
    connect(m_Watchers->signal.get(), &QSocketNotifier::activated, this, [this]() {
        char byte = 0;
        const ssize_t count = ::read(g_SignalPipe[1], &byte, 1);
        (void)count;
        End();
    });
    if (!InstallHandler(SIGTERM) || !InstallHandler(SIGINT)) {
        *problem = QStringLiteral("cannot install the signal handlers");
        return false;
    }
    if (!InputIsOpen()) {
        // No input at all: nobody holds the service's life, so it ends at once.
        QTimer::singleShot(0, this, &ProcessLifeline::End);
        return true;
    }
    m_Watchers->input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_Watchers->input.get(), &QSocketNotifier::activated, this, [this]() {
        if (DrainInput()) {
            m_Watchers->input->setEnabled(false);
            End();
        }
    });
    return true;
}

} // namespace TrelService
