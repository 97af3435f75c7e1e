/*
 * Starts a service that records its run to a file, sends it two frames and compares the record
 * with what was sent. The command line must be kept word for word except for the password and the
 * key, which must appear only as hashes, and the frames must be kept byte for byte even when they
 * are not XML.
 */
#include "tests/Services/FrameClient.h"
#include "tests/Services/QtPrinters.h"
#include "tests/Services/ServiceProcess.h"
#include "tests/Support/ServiceScript.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString Hashed(const char* secret) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex());
}

TEST(ServiceRecord, KeepsTheWordsWithSecretsHashedAndEveryFrame) {
    ServiceProcess service(QStringLiteral("ZentPhoneticIndexer"));
    const QString record = service.TempDir() + QStringLiteral("/record.jsonl");
    // The key's value begins with a dash, so it must be taken as a value and hashed, not read as
    // another option.
    const QStringList words = {QStringLiteral("-user"),     QStringLiteral("me"),
                               QStringLiteral("-pass"),     QStringLiteral("pw"),
                               QStringLiteral("-key"),      QStringLiteral("-k3y"),
                               QStringLiteral("-wgclient"), QStringLiteral("unknown"),
                               QStringLiteral("-record"),   record};
    ASSERT_TRUE(service.Start(words));
    FrameClient client;
    ASSERT_TRUE(client.Connect(service.ServerPath(QStringLiteral("localphonetic"))));
    const QByteArray stats = RequestXml(1, QStringLiteral("GetStats"));
    // The length is given because the bytes contain a zero, which would otherwise end the text
    // after one byte.
    const QByteArray binary("\xff\x00\xfe", 3);
    client.Send(1, stats);
    client.Send(2, binary);
    // The service writes the record in its own time, so reading must wait until both frames are
    // there.
    ASSERT_TRUE(TrelTest::WaitForServiceRecord(
        record, [](const TrelTest::ServiceRecord& r) { return r.frames.size() == 2; },
        ServiceProcess::kTimeoutMs));

    const TrelTest::ServiceRecord recorded = TrelTest::ReadServiceRecord(record);
    QStringList expectedWords = words;
    expectedWords[3] = Hashed("pw");
    expectedWords[5] = Hashed("-k3y");
    EXPECT_EQ(recorded.arguments, expectedWords);
    EXPECT_EQ(recorded.connections, 1);
    EXPECT_EQ(recorded.frames.at(0).id, 1);
    EXPECT_EQ(recorded.frames.at(0).length, stats.size());
    EXPECT_EQ(recorded.frames.at(0).document, stats);
    EXPECT_EQ(recorded.frames.at(1).id, 2);
    EXPECT_EQ(recorded.frames.at(1).length, 3);
    EXPECT_EQ(recorded.frames.at(1).document, binary);

    // The raw text is searched too, as the parsed fields would not show a secret written elsewhere
    // in the file.
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("\"pw\""));
    EXPECT_FALSE(text.contains("k3y"));
}

} // namespace
