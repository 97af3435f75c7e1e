#pragma once

#include <QStringList>
#include <QtGlobal>

class QProcess;

// What tests do to a service process they know only by its id (from the service's record).
namespace TrelTest {

// True while a process with this id exists.
bool ProcessAlive(qint64 pid);

// Asks the process to end the way the system ends a process from outside: SIGTERM on Unix,
// TerminateProcess on Windows, which has no terminate request for a console program that
// shares no console with the test. True when the request was delivered.
bool EndProcess(qint64 pid);

// Ends the process at once, giving it no chance to clean up: SIGKILL on Unix, TerminateProcess
// on Windows.
bool KillProcess(qint64 pid);

// Stops the process where it stands until ThawProcess: SIGSTOP on Unix; on Windows, which has
// no stop for a whole process, every thread it has is suspended. True when it was stopped.
bool FreezeProcess(qint64 pid);
// Lets a frozen process run again. On Windows every thread is resumed until it runs, however
// often it was suspended, and then checked: false when a thread of the still living process
// stays suspended, so that the caller can end a process that would otherwise never go on.
bool ThawProcess(qint64 pid);

// The words a running process was started with, after its program, as any local user may read
// them (/proc on Linux, the process's own parameter block on Windows); {"<unreadable>"} when
// they cannot be read.
QStringList CommandLineOf(qint64 pid);

// Makes a process about to be started able to receive RequestTerminate: on Windows it gets a
// process group of its own, so that the console event reaches it and not the test.
void PrepareForTerminateRequests(QProcess& process);

// False where RequestTerminate cannot be delivered: on Windows, when the test runs without a
// console (as under ctest and wine), since console events travel only within one console.
bool CanRequestTerminate();

// Asks a running process to end by itself: SIGTERM on Unix, a CTRL_BREAK console event on
// Windows. False when the request could not be delivered.
bool RequestTerminate(QProcess& process);

} // namespace TrelTest
