#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace TrelHost {

enum class Command { Info, Search, Stats, Get, Set, Action, Xml };

// What the command line asks for.
struct TrelHostOptions {
    Command command = Command::Info;
    QStringList commandArguments; // the words after the command name

    int32_t kind = 1;
    QString projectDirectory;
    QString hostName;
    QStringList hostBins;
    QString logDirectory;
    QString languages;
    bool workgroupInstalled = false;
    bool workgroupClient = false;
    bool workgroupDisconnected = false;
    bool workgroupRemoteInstalled = false;
    QStringList serviceArguments;
    QList<QPair<QByteArray, bool>> toggles;
    int waitSeconds = 30;
    bool json = false;
    bool searchScripts = false;
    bool searchBins = true;
    bool updateStats = false;

    // Fills `options` from the process arguments (program name first). False with a message
    // in `error` when they make no sense; `usage` always receives the help text.
    static bool Parse(const QStringList& arguments, TrelHostOptions* options, QString* error,
                      QString* usage);
};

} // namespace TrelHost
