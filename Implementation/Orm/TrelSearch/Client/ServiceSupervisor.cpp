#include "Implementation/Orm/TrelSearch/Client/ServiceSupervisor.h"

#include "Implementation/Orm/TrelSearch/Client/LogCategories.h"
#include "Implementation/Orm/TrelSearch/Client/ProtocolTrace.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Platform/Togl.h"
#include "Platform/TrelAppLauncher.h"
#include "Platform/TrelSearchSupport.h"

#include <QObject>
#include <QTimer>
#include <QtDebug>

#include <utility>

namespace TrelImpl {

namespace {

constexpr const char* kUserPlacedToggle = "/Ednor/IndexSupportsUserPlaced";

void AppendOption(QStringList* arguments, const char* option, const QString& value) {
    if (!value.isEmpty()) {
        *arguments << QString::fromLatin1(option) << value;
    }
}

} // namespace

ServiceSupervisor::ServiceSupervisor(Handlers handlers) : m_Handlers(std::move(handlers)) {}

ServiceSupervisor::~ServiceSupervisor() {
    delete m_Launcher;
}

void ServiceSupervisor::SetCredentials(const QString& user, const QString& password,
                                       const QString& key) {
    if (!m_User.isEmpty()) {
        return;
    }
    m_User = user;
    m_Password = password;
    m_Key = key;
    m_Secrets.clear();
    for (const QString& secret : {user, password, key}) {
        if (!secret.isEmpty()) {
            m_Secrets.append(secret);
        }
    }
}

void ServiceSupervisor::Start(QObject* context) {
    m_Launcher = TrelAppLauncher::New();
    m_ConnectRetryTimer = MakeTimer(context, m_Handlers.connectToServer);
    m_RelaunchTimer = MakeTimer(context, m_Handlers.relaunch);
    m_CheckTimer = MakeTimer(context, m_Handlers.checkSocket);
}

QTimer* ServiceSupervisor::MakeTimer(QObject* context, const std::function<void()>& handler) {
    // Owned by the context, so the timer lives on its thread and goes with it.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, handler);
    return timer;
}

void ServiceSupervisor::Stop() {
    for (QTimer* timer : {m_ConnectRetryTimer, m_RelaunchTimer, m_CheckTimer}) {
        if (timer) {
            timer->stop();
        }
    }
    if (m_Launcher) {
        m_Launcher->setStop();
        // The service is ended before the stop completes, so a host that waited for the stop
        // leaves no service process behind.
        delete m_Launcher;
        m_Launcher = nullptr;
    }
}

// --- launch -----------------------------------------------------------------------------------

ServiceCommand ServiceSupervisor::Command(int32_t kind, const WorkgroupFlags& flags) {
    ServiceCommand command;
    command.processName = IndexerProcessName(kind);
    if (!command.processName.isEmpty()) {
        m_ServerName = IndexerServerName(kind);
    }
    QStringList& arguments = command.arguments;
    if (kind == kIndexerSearch) {
        arguments << QStringLiteral("-timeout") << QStringLiteral("-1")
                  << QStringLiteral("-database")
                  << QStringLiteral("SearchData\\") + GetIndexerDatabaseName();
    }
    AppendOption(&arguments, "-logdir", m_LogDirectory);
    AppendOption(&arguments, "-languages", m_Languages);
    AppendOption(&arguments, "-user", m_User);
    AppendOption(&arguments, "-pass", m_Password);
    AppendOption(&arguments, "-key", m_Key);
    const std::pair<bool, const char*> options[] = {{flags.installed, "-wginstalled"},
                                                    {flags.client, "-wgclient"},
                                                    {flags.disconnected, "-wgdisconnected"},
                                                    {flags.remoteInstalled, "-wgremoteinstalled"}};
    for (const auto& option : options) {
        if (option.first) {
            arguments << QString::fromLatin1(option.second);
        }
    }
    if (Togl_IsInitialized() && !Togl_GetToggle(kUserPlacedToggle)) {
        arguments << QStringLiteral("-nouserplaced");
    }
    arguments << m_ExtraArguments;
    ProtocolTrace::CommandLine(command.processName, arguments, m_Secrets);
    return command;
}

bool ServiceSupervisor::Launch(const ServiceCommand& command) {
    const bool initialized = m_Launcher->Init(command.processName, command.arguments);
    m_Launcher->Launch();
    if (!initialized || !m_Launcher->isAppRunning()) {
        return false;
    }
    m_LaunchTimer.start();
    NoteProcessStarted();
    return true;
}

bool ServiceSupervisor::IsAppRunning() const {
    return m_Launcher && m_Launcher->isAppRunning();
}

// --- relaunch rules ---------------------------------------------------------------------------

void ServiceSupervisor::NoteProcessEnd(bool connected) {
    const bool ranLong = m_ProcessTimer.isValid() &&
                         m_ProcessTimer.elapsed() >= GetSearchClientTimings().earlyDropWindowMs;
    m_ProcessTimer.invalidate();
    m_RelaunchAtOnce = ranLong;
    if (ranLong) {
        m_FailedStarts = 0;
        return;
    }
    CountFailedStart(connected);
}

void ServiceSupervisor::CountFailedStart(bool connected) {
    ++m_FailedStarts;
    qCWarning(lcTrelService, "The indexer service ended or did not start (%d in a row)",
              m_FailedStarts);
    if (m_FailedStarts >= kMaxFailedStarts && !connected && !m_StartsExhausted) {
        m_StartsExhausted = true;
        m_Handlers.startsExhausted();
    }
}

bool ServiceSupervisor::EndFailedStarts() {
    m_FailedStarts = 0;
    const bool wasExhausted = m_StartsExhausted;
    m_StartsExhausted = false;
    return wasExhausted;
}

int ServiceSupervisor::RelaunchDelayMs() const {
    if (m_RelaunchAtOnce) {
        return 0;
    }
    const SearchClientTimings timings = GetSearchClientTimings();
    const bool early =
        !m_LaunchTimer.isValid() || m_LaunchTimer.elapsed() < timings.earlyDropWindowMs;
    return early ? timings.relaunchAfterEarlyDropMs : timings.relaunchAfterLateDropMs;
}

void ServiceSupervisor::ScheduleRelaunch() {
    const int delay = RelaunchDelayMs();
    // The process's end and the socket's drop both ask, in either order; the sooner one holds.
    if (m_RelaunchTimer->isActive() && m_RelaunchTimer->remainingTime() <= delay) {
        return;
    }
    m_RelaunchTimer->start(delay);
}

void ServiceSupervisor::StartProcessAgain(bool connected) {
    if (!m_Launcher || m_Launcher->isAppRunning()) {
        return;
    }
    m_Launcher->Launch();
    if (m_Launcher->isAppRunning()) {
        NoteProcessStarted();
        return;
    }
    CountFailedStart(connected);
    ScheduleRelaunch();
}

// --- timers -----------------------------------------------------------------------------------

void ServiceSupervisor::StartConnectRetry() {
    m_ConnectRetryTimer->start(GetSearchClientTimings().connectRetryMs);
}

void ServiceSupervisor::StartCheck() {
    m_CheckTimer->start(GetSearchClientTimings().checkSocketMs);
}

void ServiceSupervisor::StopCheck() {
    m_CheckTimer->stop();
}

} // namespace TrelImpl
