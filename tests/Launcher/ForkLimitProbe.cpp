// A program of its own, run by ForkFailureTest: as a user whose process limit leaves room for
// exactly the client's threads and no service process, it starts a search client, waits for its
// initialisation and releases it, beside an unrelated process of the same user. It prints what
// it saw, one "key value" line each:
//   init <result code in hex> <error text>   (or "init pending" when it never completed)
//   sibling alive|dead                        (the unrelated process, after the release)
// Exit codes other than 0 say which set-up step failed.
//
// usage: ForkLimitProbe UID   (as root: become UID first; otherwise UID must be our own)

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
#include <grp.h>
#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kInitWaitMs = 15000;
// The threads Initialize makes: the module's thread reaper and the client's worker.
constexpr rlim_t kClientThreads = 2;

enum ProbeExit { kBecomeUserFailed = 10, kNoService, kSiblingFailed, kLimitFailed };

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

bool SiblingAlive(pid_t sibling) {
    int status = 0;
    return ::waitpid(sibling, &status, WNOHANG) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return kBecomeUserFailed;
    }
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
    const rlim_t limit = CountTasksOf(uid) + kClientThreads;
    rlimit processes{};
    ::getrlimit(RLIMIT_NPROC, &processes);
    processes.rlim_cur = limit;
    if (processes.rlim_max < limit || ::setrlimit(RLIMIT_NPROC, &processes) != 0) {
        return kLimitFailed;
    }

    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    {
        QelRef<Trel::ISearchClient> client;
        TrelImpl::CSearchClient::Create(host.get(), nullptr, Trel::IID_ISearchClient,
                                        client.putVoid());
        static_cast<TrelImpl::CSearchClient*>(client.get())->SetIndexerKind(TrelImpl::kIndexerBin);
        QelRef<Trel::ISearchFuture> init;
        const QelResult started = client->Initialize(init.put());
        if (started != kQelOk) {
            std::printf("init %08x Initialize refused\n", static_cast<unsigned>(started));
        } else if (init->WaitFor(kInitWaitMs) != kQelOk) {
            std::printf("init pending\n");
        } else {
            QelRef<IQelHostString> message;
            init->GetErrorInfo(message.put(), nullptr, nullptr);
            std::printf("init %08x %s\n", static_cast<unsigned>(init->GetResultCode()),
                        message ? QelHostStringText(message.get()).constData() : "");
        }
        std::fflush(stdout);
    }
    std::printf("sibling %s\n", SiblingAlive(sibling) ? "alive" : "dead");
    std::fflush(stdout);
    ::kill(sibling, SIGTERM);
    ::waitpid(sibling, nullptr, 0);
    return 0;
}
