// A program of its own, run by ResourceLimitTest_unix.cpp: under a limit that leaves room for
// exactly N more processes (threads count as such) or N more file descriptors, it starts a search
// client, waits for its initialisation, shuts it down and releases it (descriptors freed again
// first), beside an unrelated process of the same user. It prints what it saw, one line each:
//   init <result code in hex> <error text>   (or "init pending" when it never completed)
//   stop <result code in hex>                 (or "stop pending")
//   sibling alive|dead                        (the unrelated process, after the release)
// Exit codes other than 0 say which set-up step failed.
//
// usage: ResourceLimitProbe UID processes|descriptors N
//   (as root it becomes UID first, as root ignores the process limit; otherwise UID is our own)

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Interfaces/ISearchFuture.h"
#include "Platform/IQelHostString.h"
#include "Platform/TrelAppLauncher.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 15000;
// Far more than this process holds open, and few enough to fill quickly.
constexpr rlim_t kDescriptorSlack = 64;

enum ProbeExit { kUsage = 10, kBecomeUserFailed, kNoService, kSiblingFailed, kLimitFailed };

// Every task (process or thread) whose real user is `uid`: what the process limit counts.
rlim_t CountTasksOf(uid_t uid) {
    rlim_t count = 0;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        bool numeric = false;
        process.toInt(&numeric);
        if (!numeric) {
            continue;
        }
        const QString tasks = QStringLiteral("/proc/%1/task").arg(process);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status(tasks + QLatin1Char('/') + task + QStringLiteral("/status"));
            if (!status.open(QIODevice::ReadOnly)) {
                continue;
            }
            for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
                if (line.startsWith("Uid:")) {
                    if (line.mid(4).simplified().split(' ').value(0).toUInt() == uid) {
                        ++count;
                    }
                    break;
                }
            }
        }
    }
    return count;
}

// A process of the same user that only waits for our end (its pipe's end-of-file).
pid_t StartSibling() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[1]);
        char byte;
        while (::read(pipeEnds[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(pipeEnds[0]);
    return child;
}

// Lowers the soft limit of `resource` to `limit`; false when it cannot.
bool LowerLimit(int resource, rlim_t limit) {
    rlimit current{};
    ::getrlimit(resource, &current);
    current.rlim_cur = limit;
    return current.rlim_max >= limit && ::setrlimit(resource, &current) == 0;
}

// Leaves exactly `free` descriptors to open: every slot under a lowered limit is taken but those,
// by the descriptors put in `fillers`.
bool LeaveDescriptors(rlim_t free, std::vector<int>* fillers) {
    const rlim_t open = static_cast<rlim_t>(QDir(QStringLiteral("/proc/self/fd"))
                                                .entryList(QDir::NoDotAndDotDot | QDir::System)
                                                .size());
    if (!LowerLimit(RLIMIT_NOFILE, open + kDescriptorSlack)) {
        return false;
    }
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        fillers->push_back(fd);
    }
    if (fillers->size() < free) {
        return false;
    }
    for (rlim_t i = 0; i < free; ++i) {
        ::close(fillers->back());
        fillers->pop_back();
    }
    return true;
}

QByteArray ErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    future->GetErrorInfo(message.put(), nullptr, nullptr);
    return message ? QelHostStringText(message.get()) : QByteArray();
}

void WarmUp(Trel::ISearchClient* client) {
    // The thread sanitizer's runtime starts a thread of its own at the first thread start; it
    // must be there before the process limit is counted.
    std::thread([] {}).join();
    QelRef<Trel::ISearchFuture> plain;
    client->SetProjectRoots(u"", u"", u"", plain.put());
    QelRef<Trel::ISearchFuture> typed;
    client->GetIndexStats(false, typed.put());
    for (Trel::ISearchFuture* future : {plain.get(), typed.get()}) {
        future->WaitFor(kWaitMs);
        future->GetResultCode();
        ErrorText(future);
    }
}

bool SiblingAlive(pid_t sibling) {
    int status = 0;
    return ::waitpid(sibling, &status, WNOHANG) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return kUsage;
    }
    const bool processes = std::strcmp(argv[2], "processes") == 0;
    const rlim_t room = static_cast<rlim_t>(std::strtoul(argv[3], nullptr, 10));
    const uid_t uid = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
    if (::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
        return kBecomeUserFailed;
    }
    if (::getuid() != uid) {
        return kBecomeUserFailed;
    }
    QCoreApplication app(argc, argv);
    {
        // The launch must fail for want of a process, not for want of the program.
        std::unique_ptr<TrelAppLauncher> launcher(TrelAppLauncher::New());
        if (!launcher->Init(QStringLiteral("ZentBinIndexer"), {})) {
            return kNoService;
        }
    }
    const pid_t sibling = StartSibling();
    if (sibling <= 0) {
        return kSiblingFailed;
    }
    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    {
        QelRef<Trel::ISearchClient> client;
        TrelImpl::CSearchClient::Create(host.get(), nullptr, Trel::IID_ISearchClient,
                                        client.putVoid());
        static_cast<TrelImpl::CSearchClient*>(client.get())->SetIndexerKind(TrelImpl::kIndexerBin);
        // A request before Initialize fails at once; it runs the future and error paths once
        // while descriptors are still free, which the undefined-behaviour checker needs the
        // first time it meets each type (it probes memory through a pipe). A thread, too, is
        // started and ended once.
        WarmUp(client.get());
        std::vector<int> fillers;
        const bool limited = processes ? LowerLimit(RLIMIT_NPROC, CountTasksOf(uid) + room)
                                       : LeaveDescriptors(room, &fillers);
        if (!limited) {
            return kLimitFailed;
        }
        QelRef<Trel::ISearchFuture> init;
        const QelResult started = client->Initialize(init.put());
        if (started != kQelOk) {
            std::printf("init %08x Initialize refused\n", static_cast<unsigned>(started));
        } else if (init->WaitFor(kWaitMs) != kQelOk) {
            std::printf("init pending\n");
        } else {
            std::printf("init %08x %s\n", static_cast<unsigned>(init->GetResultCode()),
                        ErrorText(init.get()).constData());
        }
        // The shortage is Initialize's to meet; the stop and the release run with room again.
        for (int fd : fillers) {
            ::close(fd);
        }
        QelRef<Trel::ISearchFuture> stop;
        if (client->Shutdown(stop.put()) != kQelOk || stop->WaitFor(kWaitMs) != kQelOk) {
            std::printf("stop pending\n");
        } else {
            std::printf("stop %08x\n", static_cast<unsigned>(stop->GetResultCode()));
        }
        std::fflush(stdout);
    }
    std::printf("sibling %s\n", SiblingAlive(sibling) ? "alive" : "dead");
    std::fflush(stdout);
    ::kill(sibling, SIGTERM);
    ::waitpid(sibling, nullptr, 0);
    return 0;
}
