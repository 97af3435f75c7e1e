#include "Implementation/Orm/TrelSearch/Client/DescriptorHeadroom.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace TrelImpl {

bool HasDescriptorHeadroom(int count) {
    // Trying is the one answer that counts every limit (the process's, the system's) at once.
    std::vector<int> opened;
    opened.reserve(static_cast<size_t>(count));
    bool room = true;
    while (static_cast<int>(opened.size()) < count) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Only a shortage says no; a system without /dev/null tells us nothing.
            room = errno != EMFILE && errno != ENFILE;
            break;
        }
        opened.push_back(fd);
    }
    for (int fd : opened) {
        ::close(fd);
    }
    return room;
}

} // namespace TrelImpl
