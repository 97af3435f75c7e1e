#pragma once

#include "Platform/TrelAppLauncher.h"
#include "StandIns/Platform/ServiceChildProcess.h"
#include "StandIns/Platform/ServiceSecrets.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// The launcher behind TrelAppLauncher::New(): runs one indexer service with QProcess.
//
// Only the three service executables are run, and only from the folder that holds this
// library, so neither PATH nor the current folder can put another program in their place.
// The service's standard input stays open for its whole life: the services end themselves
// when it reaches end-of-file, so none outlives a host that dies.
//
// A start counts only when a child of ours really runs: the process reports itself started AND
// has a positive process id. Nothing is ever signalled, terminated or waited for otherwise,
// since a process id of -1 would make a signal reach every process of the user.
//
// Threads: made, used and deleted on one thread (the worker's), like its QProcess.
class TrelProcessLauncher : public TrelAppLauncher {
    Q_OBJECT
public:
    TrelProcessLauncher();
    ~TrelProcessLauncher() override;

    bool Init(const QString& processName, const QStringList& arguments) override;
    void Launch() override;
    bool isAppRunning() override;
    void setStop() override;

    // The folder of libTrelPlatform, where the service executables are looked for.
    TREL_PLATFORM_EXPORT static QString ServiceFolder();

private:
    void ConnectProcess();
    void OnStarted();
    void OnOutput();
    void OnFinished();
    void AnnounceLaunched();
    void EndProcess();
    bool HasChild() const;
    void ForgetFailedStart();

    QString m_Program; // absolute path; empty until Init succeeds
    QStringList m_Arguments;
    ServiceSecrets m_Secrets;       // written to the service's standard input at every start
    ServiceChildProcess* m_Process; // a child QObject of this launcher
    QTimer m_ReadyTimer;            // for a program that never says "ready"
    QByteArray m_OutputLine;
    bool m_Announced = false;
    bool m_Stopped = false;
};
