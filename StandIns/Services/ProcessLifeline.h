#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace TrelService {

// Tells when the service must end: its standard input reached end-of-file (the host that
// started it, which holds the pipe, is gone) or it was asked to terminate (SIGTERM, SIGINT).
class ProcessLifeline : public QObject {
    Q_OBJECT
public:
    explicit ProcessLifeline(QObject* parent = nullptr);
    ~ProcessLifeline() override;

    // False when the signal pipe cannot be made.
    bool Watch(QString* problem);

Q_SIGNALS:
    void ended();

private:
    void ReadInput();
    void ReadSignal();
    void End();

    QSocketNotifier* m_Input = nullptr;
    QSocketNotifier* m_Signal = nullptr;
    bool m_Ended = false;
};

} // namespace TrelService
