#pragma once

#include <QString>

namespace TrelService {

// Who holds the service's name when that is another user; empty when the name is free or ours. Such
// a name is never ours to serve: standing by for it would announce "ready" while another user's
// server answers our clients.
//
// What holds a name is the system's own: a socket file and the lock file beside it on Unix
// (ForeignNameHolder_unix.cpp), a named pipe on Windows (ForeignNameHolder_win.cpp).
QString ForeignNameHolder(const QString& serverName, const QString& lockPath);

} // namespace TrelService
