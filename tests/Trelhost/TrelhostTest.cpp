#include "tests/Support/CaseTable.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Trelhost/TrelhostRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using TrelTest::Json;
using TrelTest::Show;
using TrelTest::Trelhost;
using Outcome = TrelTest::TrelhostOutcome;

TEST(Trelhost, InfoPrintsThePluginAndComponentDescriptions) {
    const Outcome o = Trelhost({QStringLiteral("info")});
    ASSERT_EQ(o.exitCode, 0) << Show(o);
    EXPECT_TRUE(o.out.contains(QStringLiteral("plugin: Search Client Plugin"))) << Show(o);
    EXPECT_TRUE(o.out.contains(QStringLiteral("vendor: Zent Orm"))) << Show(o);
    // count() finds the word inside longer names too, so a further mention anywhere in the output
    // would break this check.
    EXPECT_EQ(o.out.count(QStringLiteral("SearchClientFactory")), 2) << Show(o);
    EXPECT_TRUE(o.out.contains(QStringLiteral("{587AA7E8-98CC-4697-BA1C-56519FF81AC9}")));
    EXPECT_TRUE(o.err.isEmpty()) << Show(o);
}

TEST(Trelhost, InfoAsJsonListsTheThreeComponents) {
    const Outcome o = Trelhost({QStringLiteral("--json"), QStringLiteral("info")});
    ASSERT_EQ(o.exitCode, 0) << Show(o);
    const QJsonObject root = Json(o);
    EXPECT_EQ(root.value(QStringLiteral("plugin")).toString(),
              QStringLiteral("Search Client Plugin"));
    const QJsonArray components = root.value(QStringLiteral("components")).toArray();
    ASSERT_EQ(components.size(), 3);
    EXPECT_EQ(components[2].toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("SearchStringList"));
}

struct FailureCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* message; // on standard error
};

// GoogleTest finds this overload by the argument's type when it prints a parameter, so a failing
// row shows its name and not a dump of bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class TrelhostFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TrelhostFailures, SayWhatWentWrongAndExitNonZero) {
    const FailureCase& c = GetParam();
    const Outcome o = Trelhost(c.arguments);
    EXPECT_EQ(o.exitCode, c.exitCode) << Show(o);
    // Only a part of standard error has to match, so a row's message can leave out the text around
    // it.
    EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.message))) << Show(o);
}

// The first three rows are command lines wrong in themselves and expect 2. The last one is well
// formed but fails when the client is made, and expects 1.
INSTANTIATE_TEST_SUITE_P(
    Table, TrelhostFailures,
    ::testing::Values(
        FailureCase{"UnknownCommand", {QStringLiteral("frobnicate")}, 2, "unknown command"},
        FailureCase{"MissingArgument", {QStringLiteral("search")}, 2, "search takes 1"},
        FailureCase{
            "BadToggle",
            {QStringLiteral("--toggle"), QStringLiteral("/Ednor/X"), QStringLiteral("info")},
            2,
            "PATH=on"},
        FailureCase{"KindRefusedByTheFactory",
                    {QStringLiteral("--kind"), QStringLiteral("4"), QStringLiteral("stats")},
                    1,
                    "the factory made no client of kind 4 (0x80000003)"}),
    TrelTest::CaseName());

TEST(Trelhost, AFailureAsJsonCarriesTheCode) {
    const Outcome o = Trelhost({QStringLiteral("--json"), QStringLiteral("--kind"),
                                QStringLiteral("0"), QStringLiteral("stats")});
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    const QJsonObject root = Json(o);
    EXPECT_EQ(root.value(QStringLiteral("command")).toString(), QStringLiteral("stats"));
    EXPECT_EQ(root.value(QStringLiteral("exitCode")).toInt(), 1) << Show(o);
    const QJsonObject error = root.value(QStringLiteral("error")).toObject();
    // Read as a double because the code is above the largest int: 0x80000003 is 2147483648 + 3 =
    // 2147483651, for which toInt() would give its default of 0.
    EXPECT_EQ(error.value(QStringLiteral("code")).toDouble(), 2147483651.0) << Show(o);
    EXPECT_EQ(error.value(QStringLiteral("codeHex")).toString(), QStringLiteral("0x80000003"))
        << Show(o);
}

// --- against the stand-in bin indexer --------------------------------------------------------

class TrelhostWithService : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(TREL_HAVE_SERVICES)
        // A skip in SetUp also keeps the test's body from running.
        GTEST_SKIP() << "the stand-in indexer services are not part of this build";
#endif
        m_Project = QDir::temp().filePath(QStringLiteral("project"));
        ASSERT_TRUE(QDir().mkpath(m_Project));
        QFile bin(QDir(m_Project).filePath(QStringLiteral("Coast.bin")));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        // One clip per line, with tabs between the fields. The tests below depend on these values:
        // "sun" must find the first clip alone, and the bin's audio count must be 1. The file is
        // closed when `bin` goes out of scope, before a test starts trelhost to read it.
        bin.write("Sunrise over the bay\t1\tthe sun comes up\nGulls\t0\t\n");
    }

    // Puts the project option ahead of the command: With({"search", "sun"}) becomes --project, the
    // folder, search, sun.
    QStringList With(QStringList arguments) const {
        return QStringList{QStringLiteral("--project"), m_Project} + arguments;
    }

    QString m_Project;
};

TEST_F(TrelhostWithService, SearchPrintsTheClipsFound) {
    const Outcome o = Trelhost(With({QStringLiteral("search"), QStringLiteral("sun")}));
    ASSERT_EQ(o.exitCode, 0) << Show(o);
    // Apart from case, "sun" occurs in both the name and the last field of the first clip, yet the
    // clip counts once.
    EXPECT_TRUE(o.out.contains(QStringLiteral("found: 1"))) << Show(o);
    EXPECT_TRUE(o.out.contains(QStringLiteral("Coast/Sunrise over the bay"))) << Show(o);
}

TEST_F(TrelhostWithService, StatsAsJsonGiveOneRecordPerBin) {
    const Outcome o = Trelhost(With({QStringLiteral("--json"), QStringLiteral("stats")}));
    ASSERT_EQ(o.exitCode, 0) << Show(o);
    const QJsonArray stats = Json(o).value(QStringLiteral("stats")).toArray();
    ASSERT_EQ(stats.size(), 1) << Show(o);
    EXPECT_EQ(stats[0].toObject().value(QStringLiteral("bin")).toString(), QStringLiteral("Coast"));
    EXPECT_EQ(stats[0].toObject().value(QStringLiteral("audio")).toInt(), 1);
}

TEST_F(TrelhostWithService, XmlSendsTheDocumentUnderAFreshIdAndPrintsTheReply) {
    const QString path = QDir::temp().filePath(QStringLiteral("request.xml"));
    QFile request(path);
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    // "{id}" is a placeholder that trelhost fills in. The test can't know the number beforehand,
    // so it reads it from requestId and then looks for the same one in the reply.
    request.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                  "<ZentSearchMessage MessageID=\"{id}\" Action=\"GetStats\"/>");
    // `request` lives to the end of the test, so it must be closed here; otherwise the text could
    // still sit in its buffer when trelhost reads the file.
    request.close();
    const Outcome o = Trelhost(With({QStringLiteral("--json"), QStringLiteral("xml"), path}));
    ASSERT_EQ(o.exitCode, 0) << Show(o);
    const QJsonObject root = Json(o);
    const int id = root.value(QStringLiteral("requestId")).toInt();
    // toInt() gives 0 for a missing value, so this also fails when the output has no requestId.
    EXPECT_GT(id, 0) << Show(o);
    const QJsonArray replies = root.value(QStringLiteral("replies")).toArray();
    ASSERT_EQ(replies.size(), 1) << Show(o);
    const QString reply = replies[0].toObject().value(QStringLiteral("document")).toString();
    EXPECT_TRUE(reply.contains(QStringLiteral("MessageID=\"%1\"").arg(id))) << Show(o);
    EXPECT_TRUE(reply.contains(QStringLiteral(">Coast</Bin>"))) << Show(o);
}

TEST_F(TrelhostWithService, AnErrorReplyShowsTheCodeAndTheServicesText) {
    const Outcome o = Trelhost(With({QStringLiteral("action"), QStringLiteral("Bogus")}));
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    // The text after the code comes from the service's reply, so this covers the way from an error
    // reply to standard error.
    EXPECT_TRUE(o.err.contains(QStringLiteral("action Bogus failed (0x80000008): Unknown action")))
        << Show(o);
}

TEST_F(TrelhostWithService, ARefusedRequestShowsThePluginsCode) {
    const Outcome o = Trelhost(
        With({QStringLiteral("set"), QStringLiteral("ProjRoot"), QStringLiteral("/elsewhere")}));
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("SetProperty refused the request (0x80000003)")))
        << Show(o);
}

TEST_F(TrelhostWithService, ARequestWithoutReplyTimesOutAndStillUnloads) {
    // The rule for GetStats has no steps, so that request gets no reply; `otherwise` covers the
    // actions that no rule names.
    const QJsonObject silentStats{
        {QStringLiteral("rules"),
         QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("GetStats")},
                                {QStringLiteral("steps"), QJsonArray{}}}}},
        {QStringLiteral("otherwise"), QStringLiteral("index")}};
    const QString script = TrelTest::WriteServiceScript(silentStats);
    const Outcome o = Trelhost(With({QStringLiteral("--wait"), QStringLiteral("1"),
                                     QStringLiteral("--arg"), QStringLiteral("-script"),
                                     QStringLiteral("--arg"), script, QStringLiteral("stats")}));
    // The wait of 1 s is far below kTrelhostTimeoutMs, so trelhost gives up by itself and its own
    // exit code is seen, not the -1 of a killed run.
    EXPECT_EQ(o.exitCode, 4) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("index statistics did not complete within 1 s")))
        << Show(o);
    EXPECT_FALSE(o.err.contains(QStringLiteral("cannot unload"))) << Show(o);
}

} // namespace
