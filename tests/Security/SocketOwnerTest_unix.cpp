// The services' sockets are their user's alone: the socket file's mode and owner, and another
// user's connection refused (tried when the test runs as root, which can become that user).

#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

using Security = ClientServiceFixture;

// Connects to a local socket as another user, in a child process; the errno of the attempt,
// 0 when it connected, or -1 when the child could not become that user. The answer comes back
// through a pipe, as a checker that runs the test may give the child an exit code of its own.
int ConnectAsUser(const QString& path, uid_t uid) {
    const QByteArray bytes = QFile::encodeName(path);
    int answer[2];
    if (::pipe(answer) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        int result = -1;
        if (::setgid(uid) == 0 && ::setuid(uid) == 0) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, bytes.constData(), sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                         ? 0
                         : errno;
        }
        (void)!::write(answer[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(answer[1]);
    int result = -1;
    if (::read(answer[0], &result, sizeof result) != sizeof result) {
        result = -1;
    }
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

// The socket lies in a folder that everyone may pass through, so only the socket's own
// permissions stand between another user and the service.
TEST_F(Security, TheServicesSocketIsItsUsersAlone) {
    const QString ownTemp = QDir::tempPath();
    QTemporaryDir shared(QFileInfo(ownTemp).absolutePath() + QStringLiteral("/trel-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0711), 0);
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    {
        Client& c = StartClient(kIndexerBin);
        const QString socket = shared.filePath(TrelImpl::IndexerServerName(kIndexerBin));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(socket).constData(), &info), 0) << socket.toStdString();
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_mode & 077, 0u) << "group or others may use the socket";
        if (::getuid() == 0) {
            constexpr uid_t kNobody = 65534;
            EXPECT_EQ(ConnectAsUser(socket, kNobody), EACCES);
        }
        Stop(c);
    }
    qputenv("TMPDIR", QFile::encodeName(ownTemp));
}

} // namespace
