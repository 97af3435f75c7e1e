#pragma once

#include "Platform/TrelAppLauncher.h"

#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace TrelTest {

constexpr int kLauncherDeadlineMs = 20000;

QString LauncherTempPath(const QString& name);

// The service's process id as its record file states it; 0 before it has written it.
qint64 RecordedPid(const QString& recordPath);

// A launcher with counters for its two signals, on the test's thread.
class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts the bin indexer with a script in which a "Quit" request ends the service.
    void LaunchBinIndexer(QStringList extra = {});

    // A frame to the running service on a connection of the test's own.
    void Send(const char* action, int32_t id);

    std::unique_ptr<TrelAppLauncher> m_Launcher;
    QLocalSocket m_Socket;
    QString m_Record;
    int m_Launched = 0;
    int m_Relaunch = 0;
};

} // namespace TrelTest
