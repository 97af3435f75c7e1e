#include "Tools/trelhost/TrelHostServiceFolder.h"

#include "Tools/trelhost/TrelHostConsole.h"

#include <QDir>
#include <QFileInfo>

namespace TrelHost {

namespace {

constexpr const char* kTmpDir = "TMPDIR";
constexpr const char* kServerDomain = "TREL_SERVER_DOMAIN";
constexpr const char* kRunDomainPrefix = "run-";
constexpr int kRandomLength = 6; // the XXXXXX of the folder's name

// Sets `name` to `value`, or clears it, as it was before.
void Restore(const char* name, bool wasSet, const QByteArray& old) {
    if (wasSet) {
        qputenv(name, old);
    } else {
        qunsetenv(name);
    }
}

} // namespace

TrelHostServiceFolder::TrelHostServiceFolder()
    : m_Folder(QDir::tempPath() + QStringLiteral("/trelhost-XXXXXX")) {}

TrelHostServiceFolder::~TrelHostServiceFolder() {
    if (!m_Entered) {
        return;
    }
    Restore(kTmpDir, m_HadTmpDir, m_OldTmpDir);
    Restore(kServerDomain, m_HadServerDomain, m_OldServerDomain);
    // Removed with everything in it before a signal stops looking after it.
    m_Folder.remove();
    RemoveOnSignal(QString());
}

bool TrelHostServiceFolder::Enter(QString* problem) {
    if (!m_Folder.isValid()) {
        *problem = QStringLiteral("cannot make a folder for this run's service in %1: %2")
                       .arg(QDir::tempPath(), m_Folder.errorString());
        return false;
    }
    m_HadTmpDir = qEnvironmentVariableIsSet(kTmpDir);
    m_OldTmpDir = qgetenv(kTmpDir);
    m_HadServerDomain = qEnvironmentVariableIsSet(kServerDomain);
    m_OldServerDomain = qgetenv(kServerDomain);
    // Set while trelhost is still single-threaded, before the module is loaded. The random end
    // of the folder's name also makes the server names this run's own, for Windows, whose pipe
    // names no folder keeps apart; the domain stays shorter than the build's, as the path of a
    // socket in the folder has a small bound.
    qputenv(kTmpDir, QFile::encodeName(m_Folder.path()));
    qputenv(kServerDomain,
            QByteArray(kRunDomainPrefix) +
                QFileInfo(m_Folder.path()).fileName().right(kRandomLength).toLatin1());
    RemoveOnSignal(m_Folder.path());
    m_Entered = true;
    return true;
}

} // namespace TrelHost
