#pragma once

#include <QtGlobal>

#include <vector>

// Which service processes the launcher started, and what the soak counts of its own process;
// each system has its own file for it. (What it does to them is in tests/Support/ProcessControl.h.)
namespace TrelTest {

// The service programs running as children of this process.
std::vector<qint64> ChildServicePids();

// Threads of this process, and the descriptors or handles it holds open.
int ThreadsOfThisProcess();
int HandlesOfThisProcess();

} // namespace TrelTest
