#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace TrelService {

// Tells when the service must end: its standard input reached end-of-file (the host that
// started it, which holds the pipe, is gone) or it was asked to terminate (SIGTERM or SIGINT
// on Unix; a console control event on Windows).
//
// What is watched, and how, is the system's own: ProcessLifeline_unix.cpp and
// ProcessLifeline_win.cpp, one of which the build picks.
//
// Threads: made, used and deleted on the main thread; ended() is emitted there.
class ProcessLifeline : public QObject {
    Q_OBJECT
public:
    explicit ProcessLifeline(QObject* parent = nullptr);
    ~ProcessLifeline() override;

    // False when what it needs to watch cannot be set up (signal pipe, input reader).
    bool Watch(QString* problem);

Q_SIGNALS:
    void ended();

private:
    class Watchers;

    // Emits ended() the first time only.
    void End();

    std::unique_ptr<Watchers> m_Watchers;
    bool m_Ended = false;
};

} // namespace TrelService
