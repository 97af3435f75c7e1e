// Who serves the other end of a local connection, as the system tells it: the question the
// client asks before it sends anything, and the service before it stands by for its name. A
// server of this process's own user is recognised; an end the system cannot name never passes
// for the same user. (Another user's server is tried in ImpostorTest_unix.cpp, where a test can
// become another user.)

#include "Implementation/Orm/TrelSearch/Client/PeerIdentity.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int kConnectWaitMs = 10000;

TEST(PeerIdentity, AServerOfThisUserIsRecognised) {
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QStringLiteral("trel-peer-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(server.listen(name)) << server.errorString().toStdString();
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(kConnectWaitMs)) << client.errorString().toStdString();

    const TrelImpl::PeerIdentity peer =
        TrelImpl::PeerIdentityOf(static_cast<std::intptr_t>(client.socketDescriptor()));
    EXPECT_TRUE(peer.sameUser) << peer.user;
    EXPECT_TRUE(peer.userKnown) << peer.user;
    EXPECT_NE(peer.user.find_first_of("0123456789"), std::string::npos)
        << "names the user: " << peer.user;
}

// No connection at all (what QLocalSocket gives once it is closed).
TEST(PeerIdentity, NoConnectionIsNeverTheSameUser) {
    const TrelImpl::PeerIdentity peer = TrelImpl::PeerIdentityOf(-1);
    EXPECT_FALSE(peer.sameUser);
    EXPECT_FALSE(peer.userKnown);
    EXPECT_EQ(peer.user, "an unknown user");
}

} // namespace
