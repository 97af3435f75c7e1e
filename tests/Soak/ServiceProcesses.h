#pragma once

#include <QtGlobal>

#include <vector>

// What the chaos soak does to the service processes the launcher started, and what it counts of
// its own process; each system has its own file for it.
namespace TrelTest {

// The service programs running as children of this process.
std::vector<qint64> ChildServicePids();

// Ends the process at once, giving it no chance to clean up: SIGKILL, TerminateProcess.
bool KillProcess(qint64 pid);
// Stops the process where it stands (SIGSTOP; every thread suspended) until ThawProcess.
bool FreezeProcess(qint64 pid);
void ThawProcess(qint64 pid);

// Threads of this process, and the descriptors or handles it holds open.
int ThreadsOfThisProcess();
int HandlesOfThisProcess();

} // namespace TrelTest
