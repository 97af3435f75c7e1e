#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace TrelHost {

// A folder of this run's own for the local sockets of the services it starts. While it
// exists, TMPDIR names it: the plug-in resolves the services' local server names there and the
// services it launches inherit it, so the service that answers is this run's and no other
// run's. Made before the client starts; removed, with whatever the services left, once the
// client has shut down.
//
// On Windows local server names are named pipes in one namespace per machine, which TMPDIR
// does not reach; so TREL_SERVER_DOMAIN, which the plug-in and the services put before their
// server names, names this run too while the folder exists.
class TrelHostServiceFolder {
public:
    TrelHostServiceFolder();
    ~TrelHostServiceFolder();
    Q_DISABLE_COPY(TrelHostServiceFolder)

    // False, with *problem set, when the folder cannot be made.
    bool Enter(QString* problem);
    QString Path() const { return m_Folder.path(); }

private:
    QTemporaryDir m_Folder;
    bool m_Entered = false;
    bool m_HadTmpDir = false;
    QByteArray m_OldTmpDir;
    bool m_HadServerDomain = false;
    QByteArray m_OldServerDomain;
};

} // namespace TrelHost
