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
    int waitMs = 30000;
    bool shared = false;  // use the user's shared services instead of a private one
    bool verbose = false; // switch the plug-in's protocol trace on
    bool json = false;
    bool searchScripts = false;
    bool searchBins = true;
    bool updateStats = false;

    enum class Outcome { Run, Help, Version, UsageError };
    struct Parsed {
        Outcome outcome = Outcome::Run;
        QString error;   // for UsageError: one line saying what is wrong
        QString command; // the command word, when one was recognised
        bool json = false;
    };

    // Fills `options` from the process arguments (program name first).
    static Parsed Parse(const QStringList& arguments, TrelHostOptions* options);
    static QString UsageText();
};

} // namespace TrelHost
