#include "StandIns/Services/ForeignNameHolder.h"

#include "Implementation/Orm/TrelSearch/Client/OwnedHandle_win.h"
#include "Implementation/Orm/TrelSearch/Client/PeerIdentity.h"

#include <QFileInfo>

#include <windows.h>

#include <cstdint>
#include <optional>

namespace TrelService {

namespace {

// Who serves the pipe, asked through a client end that is closed again as soon as the system
// has answered; nothing when no server can be opened.
std::optional<TrelImpl::PeerIdentity> PipeServer(const QString& pipePath) {
    const TrelImpl::OwnedHandle pipe(CreateFileW(reinterpret_cast<LPCWSTR>(pipePath.utf16()),
                                                 READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.valid()) {
        return std::nullopt;
    }
    return TrelImpl::PeerIdentityOf(reinterpret_cast<std::intptr_t>(pipe.get()));
}

} // namespace

// Named pipes share one namespace per machine, so the name is held by whoever serves its pipe.
// A client end opened for no data at all is enough to ask the system who serves it (the same
// question the plug-in asks before it sends anything), but the server sees that as a
// connection. The lock file lives in the user's own temporary folder, so while it exists the
// name is ours: an instance of ours serves it, and is left alone.
QString ForeignNameHolder(const QString& serverName, const QString& lockPath) {
    if (QFileInfo::exists(lockPath)) {
        return QString();
    }
    const QString pipePath = QStringLiteral("\\\\.\\pipe\\") + serverName;
    const std::optional<TrelImpl::PeerIdentity> server = PipeServer(pipePath);
    if (!server) {
        // No server, or every instance busy for a moment: the standby poll looks again.
        return QString();
    }
    // Only a server the system names as another user's holds the name. One it cannot name is
    // most often an instance of ours that is ending (its process already gone); the standby
    // poll looks again, and the plug-in never talks to such a server either.
    if (!server->userKnown || server->sameUser) {
        return QString();
    }
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(server->user), pipePath);
}

} // namespace TrelService
