#include "StandIns/Services/SocketClosing.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace TrelService {

void CloseWhenWritten(QLocalSocket& socket, int timeoutMs) {
    socket.flush();
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired() &&
           socket.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    if (socket.bytesToWrite() > 0) {
        socket.abort();
        return;
    }
    socket.disconnectFromServer();
}

} // namespace TrelService
