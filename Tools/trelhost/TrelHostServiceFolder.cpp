#include "Tools/trelhost/TrelHostServiceFolder.h"

#include "Tools/trelhost/TrelHostConsole.h"

#include <QDir>

namespace TrelHost {

namespace {

constexpr const char* kTmpDir = "TMPDIR";

} // namespace

TrelHostServiceFolder::TrelHostServiceFolder()
    : m_Folder(QDir::tempPath() + QStringLiteral("/trelhost-XXXXXX")) {}

TrelHostServiceFolder::~TrelHostServiceFolder() {
    if (!m_Entered) {
        return;
    }
    if (m_HadTmpDir) {
        qputenv(kTmpDir, m_OldTmpDir);
    } else {
        qunsetenv(kTmpDir);
    }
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
    // Set while trelhost is still single-threaded, before the module is loaded.
    qputenv(kTmpDir, QFile::encodeName(m_Folder.path()));
    RemoveOnSignal(m_Folder.path());
    m_Entered = true;
    return true;
}

} // namespace TrelHost
