#pragma once

#include <QByteArray>
#include <QStringList>

// The password and key of a service's command line, which every local user can read there
// (/proc/PID/cmdline, process lists). With the feature toggle
// "/Trel/ServiceSecretsOnStandardInput" on, the launcher takes them out of the arguments and
// writes them to the service's standard input instead, a pipe only the service reads. With the
// toggle off (the default) the command line stays exactly as the caller built it.
class ServiceSecrets {
public:
    // When the toggle is on and `arguments` hold a secret: moves every secret option with its
    // value out of them, in order, and puts the word that announces the input first.
    // Otherwise changes nothing and holds nothing.
    static ServiceSecrets TakeFrom(QStringList* arguments);

    bool IsEmpty() const { return m_Words.isEmpty(); }
    // What the service reads from its standard input before it announces "ready".
    QByteArray InputBlock() const;

private:
    QStringList m_Words; // option, value, option, value, ...
};
