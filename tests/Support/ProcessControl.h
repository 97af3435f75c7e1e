#pragma once

#include <QtGlobal>

// What tests do to a service process they know only by its id (from the service's record).
namespace TrelTest {

// True while a process with this id exists.
bool ProcessAlive(qint64 pid);

// Asks the process to end the way the system ends a process from outside: SIGTERM on Unix,
// TerminateProcess on Windows, which has no terminate request for a console program that
// shares no console with the test. True when the request was delivered.
bool EndProcess(qint64 pid);

} // namespace TrelTest
