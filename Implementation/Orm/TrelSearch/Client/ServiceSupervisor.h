#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QObject;
class QTimer;
class TrelAppLauncher;

namespace TrelImpl {

// The client's four workgroup flags, in the order the service's command line takes them.
struct WorkgroupFlags {
    bool installed = false;
    bool client = false;
    bool disconnected = false;
    bool remoteInstalled = false;
};

// What starts the indexer service: its process name (empty for an unknown kind) and arguments.
struct ServiceCommand {
    QString processName;
    QStringList arguments;
};

// Starts the indexer service of one client and keeps it running: the command line, the
// launcher, the timers of supervision (connect retry, socket check, relaunch) and the rules for
// when to start the service again. It owns no socket and no request: what the timers and rules
// decide reaches the worker through the handlers.
//
// Relaunch rules. A process that ended after running at least the early window is started again
// at once and clears the count of failed starts. One that ended sooner (or could not be started)
// is a failed start; after kMaxFailedStarts in a row while no connection is up, the handler
// `startsExhausted` runs once, until a connection ends the run of failures. Otherwise a relaunch
// waits the late delay when the connection dropped at least the early window after the first
// launch, and the early delay when it dropped sooner (or the service was never launched), so a
// service that keeps failing is not restarted in a tight loop. Of two relaunches asked for, the
// sooner holds.
//
// Threads: the settings are set on the client's thread before the worker's thread starts;
// everything else runs on the worker thread, from Start on.
class ServiceSupervisor {
public:
    // Consecutive failed starts after which the waiting requests fail.
    static constexpr int kMaxFailedStarts = 3;

    struct Handlers {
        std::function<void()> connectToServer; // the connect retry is due
        std::function<void()> relaunch;        // the relaunch is due
        std::function<void()> checkSocket;     // the socket check is due
        std::function<void()> startsExhausted; // the service keeps failing to start
    };

    explicit ServiceSupervisor(Handlers handlers);
    ~ServiceSupervisor();
    Q_DISABLE_COPY(ServiceSupervisor)

    // --- settings (client thread, before the worker's thread starts) ---
    void SetLogDirectory(const QString& directory) { m_LogDirectory = directory; }
    void SetLanguages(const QString& languages) { m_Languages = languages; }
    void SetExtraArguments(const QStringList& arguments) { m_ExtraArguments = arguments; }
    // Takes the three values only while no user is set.
    void SetCredentials(const QString& user, const QString& password, const QString& key);
    // The credentials' values that are set, which no trace line may show wherever they appear.
    const QStringList& Secrets() const { return m_Secrets; }

    // --- worker thread ---
    // Makes the launcher and the timers, which belong to the calling thread; the timers'
    // handlers run in `context`.
    void Start(QObject* context);
    // Stops every timer and ends the service: the launcher starts nothing more and is deleted.
    void Stop();
    TrelAppLauncher* Launcher() const { return m_Launcher; }

    // The command line for `kind`; notes the kind's local server name.
    ServiceCommand Command(int32_t kind, const WorkgroupFlags& flags);
    // The first launch: Init, then Launch whatever Init returned; true when the process runs.
    bool Launch(const ServiceCommand& command);
    const QString& ServerName() const { return m_ServerName; }
    bool IsAppRunning() const;

    // The process we started runs: its life is measured from now.
    void NoteProcessStarted() { m_ProcessTimer.start(); }
    // Our service process has ended: counts a start that failed, or marks a relaunch at once.
    void NoteProcessEnd(bool connected);
    // A start that failed; `connected`: a connection (to a service that serves the name for
    // another client) is up, so requests flow and nothing is given up.
    void CountFailedStart(bool connected);
    // A connection came up: the run of failed starts ends. True when the starts had been given
    // up on, so the caller brings the client back.
    bool EndFailedStarts();
    bool StartsExhausted() const { return m_StartsExhausted; }

    // The delay the next relaunch waits, by the rules above.
    int RelaunchDelayMs() const;
    void ScheduleRelaunch();
    // The relaunch is running: the at-once mark is used up.
    void RelaunchStarted() { m_RelaunchAtOnce = false; }
    // Starts our process again unless it runs; a start that fails counts and schedules the next.
    void StartProcessAgain(bool connected);

    void StartConnectRetry();
    void StartCheck();
    void StopCheck();

private:
    QTimer* MakeTimer(QObject* context, const std::function<void()>& handler);

    const Handlers m_Handlers;
    QString m_LogDirectory;
    QString m_Languages;
    QString m_User;
    QString m_Password;
    QString m_Key;
    QStringList m_Secrets;
    QStringList m_ExtraArguments;

    TrelAppLauncher* m_Launcher = nullptr;
    QString m_ServerName;
    // Started by the first successful launch only: relaunches do not move it.
    QElapsedTimer m_LaunchTimer;
    // The life of the process we started last (invalid once it has ended).
    QElapsedTimer m_ProcessTimer;
    int m_FailedStarts = 0;
    bool m_StartsExhausted = false; // until a connection comes up
    bool m_RelaunchAtOnce = false;  // the process ended after a long run
    QTimer* m_ConnectRetryTimer = nullptr;
    QTimer* m_RelaunchTimer = nullptr;
    QTimer* m_CheckTimer = nullptr;
};

} // namespace TrelImpl
