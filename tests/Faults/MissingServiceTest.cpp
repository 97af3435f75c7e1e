// Runs from a folder that holds a copy of libTrelPlatform and no service (see CMakeLists.txt).
// The launcher looks for the service only there: a program of the same name in PATH or in the
// current folder is never started, so the initialisation fails, the client stays where it was
// and its requests fail with the failure's text.

#include "tests/Support/CaseTable.h"
#include "tests/Support/ClientServiceFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace TrelTest;

namespace {

// A program that leaves a mark if anything ever runs it.
void WriteDecoy(const QString& folder, const QString& name, const QString& mark) {
    QFile decoy(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\nexec sleep 60\n");
    decoy.close();
    decoy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class MissingService : public ClientServiceFixture {
protected:
    void SetUp() override {
        ClientServiceFixture::SetUp();
        ASSERT_TRUE(m_Decoys.isValid());
        m_Mark = m_Decoys.filePath(QStringLiteral("ran"));
        for (const char* name : {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"}) {
            WriteDecoy(m_Decoys.path(), QString::fromLatin1(name), m_Mark);
        }
        m_Path = qgetenv("PATH");
        m_Folder = QDir::currentPath();
        qputenv("PATH", QFile::encodeName(m_Decoys.path()) + ':' + m_Path);
        QDir::setCurrent(m_Decoys.path());
    }

    void TearDown() override {
        QDir::setCurrent(m_Folder);
        qputenv("PATH", m_Path);
        ClientServiceFixture::TearDown();
        EXPECT_FALSE(QFile::exists(m_Mark)) << "a program outside the library's folder ran";
    }

    QTemporaryDir m_Decoys;
    QString m_Mark;
    QByteArray m_Path;
    QString m_Folder;
};

struct Kind {
    const char* name;
    int32_t kind;
};

void PrintTo(const Kind& k, std::ostream* out) {
    *out << k.name;
}

using MissingServiceKind = CaseTable<MissingService, Kind>;

// The client stays where the failure left it (Launching), and no request waits for a service
// that will never be started: those made before the failure was known, and after it, fail
// with the failure's own text, the latter at once.
TEST_P(MissingServiceKind, FailsTheInitialisationAndStartsNothingElse) {
    const QByteArray failure = "Failed to start server";
    Client& c = MakeClient(GetParam().kind);
    Initialize(c);
    QelRef<Trel::ISearchFuture> early = GetStats(c);
    EXPECT_EQ(Outcome(c.init.get()), kQelFailed);
    EXPECT_EQ(ErrorText(c.init.get()), failure);
    EXPECT_EQ(c.client->GetState(), static_cast<uint32_t>(TrelImpl::Launching));
    EXPECT_EQ(early->WaitFor(0), kQelOk) << "a request queued before the failure still waits";
    EXPECT_EQ(early->GetResultCode(), kQelFailed);
    EXPECT_EQ(ErrorText(early.get()), failure);
    QelRef<Trel::ISearchFuture> late = GetStats(c);
    EXPECT_EQ(late->WaitFor(0), kQelOk) << "a request made after the failure waits";
    EXPECT_EQ(late->GetResultCode(), kQelFailed);
    EXPECT_EQ(ErrorText(late.get()), failure);
    EXPECT_EQ(c.client->GetState(), static_cast<uint32_t>(TrelImpl::Launching));
    Stop(c);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MissingServiceKind,
                         ::testing::Values(Kind{"Bin", TrelImpl::kIndexerBin},
                                           Kind{"Phonetic", TrelImpl::kIndexerPhonetic},
                                           Kind{"Search", TrelImpl::kIndexerSearch}),
                         CaseName());

} // namespace
