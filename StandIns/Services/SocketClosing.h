#pragma once

class QLocalSocket;

namespace TrelService {

// Closes a connection once what was written to it has gone out, waiting at most `timeoutMs`
// for that; what is still unsent then is dropped with the connection.
//
// A socket is never left to close by itself in the closing state: on Windows, Qt's local
// socket then closes from inside its pipe writer's own completion signal, deletes the writer
// while that signal is still being emitted, and the process may crash (a use after free).
void CloseWhenWritten(QLocalSocket& socket, int timeoutMs);

} // namespace TrelService
