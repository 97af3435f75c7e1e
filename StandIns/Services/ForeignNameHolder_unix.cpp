#include "StandIns/Services/ForeignNameHolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace TrelService {

// In a folder shared by several users only a file's owner may remove it, so a socket or lock
// file of another user holds the name for good. The entry itself is looked at, not what a
// symbolic link points to, as the entry is what holds the name.
QString ForeignNameHolder(const QString& serverName, const QString& lockPath) {
    // Where QLocalServer keeps the name's socket file.
    const QString socketPath = QDir::tempPath() + QLatin1Char('/') + serverName;
    for (const QString& path : {socketPath, lockPath}) {
        struct stat entry {};
        if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 &&
            entry.st_uid != ::geteuid()) {
            return QStringLiteral("uid %1 (%2)").arg(entry.st_uid).arg(path);
        }
    }
    return QString();
}

} // namespace TrelService
