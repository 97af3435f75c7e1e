#include "StandIns/Platform/ServiceChildProcess.h"

#include <windows.h>

// A process group of its own, which the host's Ctrl-C does not reach, and no share in the
// host's console, so that no Ctrl-Break or close event for the host reaches it either. The
// standard handles QProcess passes along still carry the service's output.
ServiceChildProcess::ServiceChildProcess(QObject* parent) : QProcess(parent) {
    setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
    });
}

void ServiceChildProcess::setupChildProcess() {}
