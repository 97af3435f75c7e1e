#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A local server of another user: a forked child that becomes `uid`, listens on a socket path
// before anyone else does, counts what reaches it and answers with forged bytes at every
// connection and after every read. The test process has threads, so the child makes only
// async-signal-safe calls (everything it needs is prepared before the fork).
class Impostor {
public:
    struct Report {
        int connections = 0;
        long long received = 0; // bytes, over all connections
    };

    Impostor() = default;
    ~Impostor();
    Q_DISABLE_COPY(Impostor)

    enum class Started { Listening, CannotBecomeUser, CannotListen };
    Started Start(const QString& path, uid_t uid, const QByteArray& forged);
    // Connections accepted so far.
    int Connections();
    // Ends the child; what it saw.
    Report Stop();

private:
    pid_t m_Child = -1;
    int m_Control = -1;  // write end: closing it ends the child
    int m_Progress = -1; // read end: one byte per accepted connection
    int m_Answer = -1;   // read end: how the start went, then the report
    int m_Connections = 0;
    Report m_Report;
};
