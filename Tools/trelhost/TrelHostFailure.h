#pragma once

#include "Qel/QelResult.h"

#include <QString>

namespace TrelHost {

// Process exit codes of trelhost.
constexpr int kExitOk = 0;
constexpr int kExitRequestFailed = 1; // the plug-in or the service refused or failed
constexpr int kExitUsage = 2;         // the command line is wrong
constexpr int kExitModule = 3;        // the module could not be loaded, or cannot unload
constexpr int kExitTimedOut = 4;      // a request did not complete within --wait
constexpr int kExitInterrupted = 130; // Ctrl-C, as shells report a process that SIGINT ended

// Every usage error (exit code 2) ends with the same pointer to the help.
inline QString WithHelpPointer(const QString& message) {
    return message + QStringLiteral(" (try 'trelhost --help')");
}

// Why a command ends early: thrown by the steps of a session, caught once where the session
// reports it and still shuts the client down.
struct TrelHostFailure {
    int exitCode;
    QelResult code;  // the plug-in's result code, or 0 when none applies
    QString message; // what trelhost was doing
    QString detail;  // the error text from the future, when it has one
};

} // namespace TrelHost
