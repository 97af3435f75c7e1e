#pragma once

#include <QProcess>

// The QProcess that runs one indexer service.
//
// Qt 5.15 on Linux starts a plain QProcess through clone() with a process file descriptor; when
// that fails (the user's process limit reached) it reports the process as running with the id
// -1. For a class derived from QProcess it forks in the classic way, whose failure it reports as
// a failed start. Deriving also gives access to the process state, so a start that left no child
// can be marked as not running: QProcess's own destructor would otherwise kill "the process".
//
// A service runs apart from the console signals of its host: a Ctrl-C at the host's terminal
// goes to the whole foreground process group, and a service in it would die before the host
// could stop it in order. Each system's file (ServiceChildProcess_unix.cpp, _win.cpp) starts
// the child in a process group of its own.
class ServiceChildProcess : public QProcess {
public:
    explicit ServiceChildProcess(QObject* parent);

    void MarkNotRunning() { setProcessState(QProcess::NotRunning); }

protected:
    // In the forked child, before exec (Unix only; Windows never calls it).
    void setupChildProcess() override;
};
