#pragma once

#include "Platform/TrelPlatformExport.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Starts and watches one indexer service process. Made, used and deleted on one thread (the
// search client's worker thread).
class TREL_PLATFORM_EXPORT TrelAppLauncher : public QObject {
    Q_OBJECT
public:
    // A new launcher owned by the caller.
    static TrelAppLauncher* New();
    ~TrelAppLauncher() override;

    // Sets up the process to run and its arguments; false when it cannot be run.
    virtual bool Init(const QString& processName, const QStringList& arguments) = 0;
    // Starts the process, unless it is still running.
    virtual void Launch() = 0;
    // True while the process that Launch started is running.
    virtual bool isAppRunning() = 0;
    // After this the launcher starts and reports nothing more.
    virtual void setStop() = 0;

Q_SIGNALS:
    // The process runs and its local server can be connected to.
    void signalAppLaunched();
    // The process ended by itself and must be started again.
    void signalAppRelaunch();

protected:
    TrelAppLauncher() = default;
};
