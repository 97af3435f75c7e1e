#include "StandIns/Platform/TrelProcessLauncher.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QtDebug>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// "trel.search.launcher": the service launcher's lines (a start that failed, an end not seen).
Q_LOGGING_CATEGORY(lcTrelLauncher, "trel.search.launcher")

// How long a program that never prints "ready" must run before it counts as launched.
constexpr int kReadyFallbackMs = 2000;
constexpr int kStartWaitMs = 10000;
// How long an ended service gets to leave by itself before it is killed.
constexpr int kTerminateGraceMs = 1000;
constexpr int kKillWaitMs = 5000;
// Output beyond "ready" is read and dropped; a line longer than this is not a "ready" line.
constexpr int kMaxLineBytes = 256;

const char* const kServiceNames[] = {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"};

bool IsServiceName(const QString& name) {
    for (const char* service : kServiceNames) {
        if (name == QLatin1String(service)) {
            return true;
        }
    }
    return false;
}

QString ExecutableName(const QString& processName) {
#if defined(_WIN32)
    return processName + QStringLiteral(".exe");
#else
    return processName;
#endif
}

// The path of the library that holds this function.
QString ThisLibraryPath() {
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ThisLibraryPath), &module)) {
        return QString();
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return length ? QString::fromWCharArray(path, static_cast<int>(length)) : QString();
#else
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) == 0 || !info.dli_fname) {
        return QString();
    }
    return QFile::decodeName(info.dli_fname);
#endif
}

} // namespace

TrelProcessLauncher::TrelProcessLauncher()
    : m_Process(new ServiceChildProcess(this)), m_ReadyTimer(this) {
    m_ReadyTimer.setSingleShot(true);
    ConnectProcess();
    connect(&m_ReadyTimer, &QTimer::timeout, this, &TrelProcessLauncher::AnnounceLaunched);
}

void TrelProcessLauncher::ConnectProcess() {
    // The service's errors reach our own standard error directly, so no pipe fills up.
    m_Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_Process, &QProcess::started, this, &TrelProcessLauncher::OnStarted);
    connect(m_Process, &QProcess::readyReadStandardOutput, this, &TrelProcessLauncher::OnOutput);
    connect(m_Process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &TrelProcessLauncher::OnFinished);
}

TrelProcessLauncher::~TrelProcessLauncher() {
    m_Stopped = true;
    EndProcess();
}

QString TrelProcessLauncher::ServiceFolder() {
    const QString library = ThisLibraryPath();
    return library.isEmpty() ? QString() : QFileInfo(library).canonicalPath();
}

bool TrelProcessLauncher::Init(const QString& processName, const QStringList& arguments) {
    m_Program.clear();
    // An exact name also rules out every path separator and relative part.
    if (!IsServiceName(processName)) {
        return false;
    }
    const QString folder = ServiceFolder();
    if (folder.isEmpty()) {
        return false;
    }
    const QFileInfo executable(folder + QLatin1Char('/') + ExecutableName(processName));
    if (!executable.isFile() || !executable.isExecutable()) {
        return false;
    }
    m_Program = executable.absoluteFilePath();
    m_Arguments = arguments;
    m_Secrets = ServiceSecrets::TakeFrom(&m_Arguments);
    return true;
}

void TrelProcessLauncher::Launch() {
    if (m_Stopped || m_Program.isEmpty() || m_Process->state() != QProcess::NotRunning) {
        return;
    }
    m_Announced = false;
    m_OutputLine.clear();
    m_Process->setProgram(m_Program);
    m_Process->setArguments(m_Arguments);
    m_Process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // Standard input is opened for writing and never closed while the service runs.
    m_Process->start(QIODevice::ReadWrite);
    m_Process->waitForStarted(kStartWaitMs);
    if (m_Process->state() == QProcess::NotRunning &&
        m_Process->error() == QProcess::FailedToStart) {
        qCWarning(lcTrelLauncher).noquote() << "Could not start" << QFileInfo(m_Program).fileName()
                                            << "-" << m_Process->errorString();
    } else if (!HasChild()) {
        ForgetFailedStart();
    } else if (!m_Secrets.IsEmpty()) {
        m_Process->write(m_Secrets.InputBlock());
    }
}

bool TrelProcessLauncher::isAppRunning() {
    return m_Process->state() == QProcess::Running && HasChild();
}

bool TrelProcessLauncher::HasChild() const {
    // processId() is the child's id, or 0 when there is none; -1 stands for a failed fork.
    return m_Process->processId() > 0;
}

void TrelProcessLauncher::ForgetFailedStart() {
    qCWarning(lcTrelLauncher).noquote()
        << "Could not start" << QFileInfo(m_Program).fileName() << "- no child process was created";
    m_ReadyTimer.stop();
    m_Process->disconnect(this);
    m_Process->MarkNotRunning();
    // A fresh object for the next start: the old one's channels belong to no child, and
    // deleting it now signals nothing, as it no longer counts as running.
    delete m_Process;
    m_Process = new ServiceChildProcess(this);
    ConnectProcess();
}

void TrelProcessLauncher::setStop() {
    m_Stopped = true;
    m_ReadyTimer.stop();
}

void TrelProcessLauncher::OnStarted() {
    m_ReadyTimer.start(kReadyFallbackMs);
}

void TrelProcessLauncher::OnOutput() {
    // Everything is read, so the service never blocks on a full pipe.
    const QByteArray output = m_Process->readAllStandardOutput();
    if (m_Announced) {
        return;
    }
    for (const char character : output) {
        if (character != '\n') {
            if (m_OutputLine.size() < kMaxLineBytes) {
                m_OutputLine.append(character);
            }
            continue;
        }
        const bool ready = m_OutputLine.trimmed() == "ready";
        m_OutputLine.clear();
        if (ready) {
            AnnounceLaunched();
            return;
        }
    }
}

void TrelProcessLauncher::AnnounceLaunched() {
    m_ReadyTimer.stop();
    if (m_Announced || m_Stopped || !isAppRunning()) {
        return;
    }
    m_Announced = true;
    Q_EMIT signalAppLaunched();
}

void TrelProcessLauncher::OnFinished() {
    m_ReadyTimer.stop();
    if (!m_Stopped) {
        Q_EMIT signalAppRelaunch();
    }
}

void TrelProcessLauncher::EndProcess() {
    if (m_Process->state() == QProcess::NotRunning) {
        return;
    }
    if (!HasChild()) {
        m_Process->MarkNotRunning();
        return;
    }
    m_Process->disconnect(this);
    m_Process->closeWriteChannel();
    m_Process->terminate();
    if (m_Process->waitForFinished(kTerminateGraceMs)) {
        return;
    }
    m_Process->kill();
    if (m_Process->waitForFinished(kKillWaitMs)) {
        return;
    }
    // Killed, yet its end was not seen: QProcess's own destructor would kill it again and block
    // the stop for another 30 s. The end is left to the system; the stop goes on.
    qCWarning(lcTrelLauncher).noquote()
        << QFileInfo(m_Program).fileName() << "did not end within" << kKillWaitMs
        << "ms of being killed; it is no longer waited for";
    m_Process->MarkNotRunning();
}
