#pragma once

#include <QByteArray>
#include <QString>

// The leading labels of every local server name, shared by the plug-in and the stand-in services
// so that both always name the same server. Header-only: the services link no plug-in code.
//
// The build's domain (the TREL_SERVER_DOMAIN compile definition) stands unless the environment
// variable of the same name holds a well-formed one for this run. Windows has one namespace of
// named pipes per machine, so a test or a tool run that wants services of its own needs names of
// its own there; the services inherit the variable from the process that starts them. Hosts that
// do not set it see the names they rely on.

namespace TrelImpl {

constexpr const char* kServerDomainVariable = "TREL_SERVER_DOMAIN";
constexpr int kMostServerDomainLength = 64;

// Labels of letters, digits, '-' and '_' joined by dots: nothing that leaves TMPDIR or the pipe
// namespace, or that a peer could read otherwise.
inline bool IsServerDomain(const QByteArray& text) {
    if (text.isEmpty() || text.size() > kMostServerDomainLength || text.startsWith('.') ||
        text.endsWith('.') || text.contains("..")) {
        return false;
    }
    for (const char c : text) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

inline QString ServerDomain() {
    const QByteArray chosen = qgetenv(kServerDomainVariable);
    return QString::fromLatin1(IsServerDomain(chosen) ? chosen.constData() : TREL_SERVER_DOMAIN);
}

} // namespace TrelImpl
