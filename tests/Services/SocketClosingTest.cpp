#include "StandIns/Services/SocketClosing.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

constexpr int kTimeoutMs = 20000;
// Far more than a pipe's or a socket's buffers take, so the write is still under way when the
// connection is closed.
constexpr int kPayloadBytes = 1024 * 1024;

// Connects, waits for `go`, then reads until the connection closes; hands back what it read.
QByteArray ReadUntilClosed(const QString& name, std::promise<void>& connected,
                           std::shared_future<void> go) {
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool up = socket.waitForConnected(kTimeoutMs);
    connected.set_value();
    if (!up) {
        return {};
    }
    go.wait();
    QByteArray received;
    while (socket.waitForReadyRead(kTimeoutMs)) {
        received += socket.readAll();
    }
    return received + socket.readAll();
}

// A connection closed with much of a write still under way: every byte reaches the peer, and
// the socket is closed when the call returns. Left to close by itself later, a Windows socket
// closes inside its pipe writer's own signal, where Qt deletes the writer while it still emits.
TEST(SocketClosing, SendsWhatWasWrittenAndIsClosedOnReturn) {
    QLocalServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("trel-closing-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces)));
    std::promise<void> connected;
    std::promise<void> go;
    std::future<QByteArray> received =
        std::async(std::launch::async, ReadUntilClosed, server.fullServerName(),
                   std::ref(connected), go.get_future().share());
    connected.get_future().wait();
    ASSERT_TRUE(server.waitForNewConnection(kTimeoutMs));
    QLocalSocket* served = server.nextPendingConnection();
    ASSERT_NE(served, nullptr);
    const QByteArray payload(kPayloadBytes, 'x');
    served->write(payload);

    go.set_value();
    TrelService::CloseWhenWritten(*served, kTimeoutMs);
    EXPECT_EQ(served->state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(received.get().size(), payload.size());
}

} // namespace
