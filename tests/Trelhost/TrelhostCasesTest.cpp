// Every way a trelhost run can go wrong says what went wrong: usage, the project folder, a
// refused document, a service that cannot start, a limit that runs out.

#include "tests/Services/ServiceProcess.h"
#include "tests/Support/CaseTable.h"
#include "tests/Support/ServiceScript.h"
#include "tests/Trelhost/TrelhostRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

using namespace TrelTest;

const QString kTryHelp = QStringLiteral("(try 'trelhost --help')");

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) {
        list.append(QString::fromUtf8(word));
    }
    return list;
}

QStringList StderrLines(const TrelhostOutcome& o) {
    return o.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// --- usage ----------------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* command; // as the JSON error names it; empty when none was recognised
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class TrelhostUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(TrelhostUsage, IsOneLineWithAPointerToTheHelp) {
    const UsageCase& c = GetParam();
    const TrelhostOutcome o = Trelhost(c.arguments);
    EXPECT_EQ(o.exitCode, 2) << Show(o);
    ASSERT_EQ(StderrLines(o).size(), 1) << Show(o);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("trelhost: "))) << Show(o);
    EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.message))) << Show(o);
    EXPECT_TRUE(o.err.trimmed().endsWith(kTryHelp)) << Show(o);
    EXPECT_TRUE(o.out.isEmpty()) << Show(o);
}

TEST_P(TrelhostUsage, IsAJsonObjectOnStandardOutputUnderJson) {
    const UsageCase& c = GetParam();
    const TrelhostOutcome o = Trelhost(QStringList{QStringLiteral("--json")} + c.arguments);
    EXPECT_EQ(o.exitCode, 2) << Show(o);
    EXPECT_EQ(StderrLines(o).size(), 1) << Show(o);
    const QJsonObject root = Json(o);
    EXPECT_EQ(root.value(QStringLiteral("command")).toString(), QString::fromUtf8(c.command))
        << Show(o);
    EXPECT_EQ(root.value(QStringLiteral("exitCode")).toDouble(), 2.0) << Show(o);
    const QString message =
        root.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << Show(o);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrelhostUsage,
    ::testing::Values(
        UsageCase{"UnknownCommand", Words({"frobnicate"}), "", "unknown command: frobnicate"},
        UsageCase{"NoCommand", Words({"--kind", "bin"}), "", "no command given"},
        UsageCase{"MissingArgument", Words({"search"}), "search", "search takes 1 argument"},
        UsageCase{"UnknownOption", Words({"--frob", "stats"}), "stats", "Unknown option 'frob'"},
        UsageCase{"UnknownKind", Words({"--kind", "lamp", "stats"}), "stats", "unknown kind: lamp"},
        UsageCase{"BadToggle", Words({"--toggle", "/Ednor/X", "info"}), "info", "PATH=on"},
        UsageCase{"WaitZero", Words({"--wait", "0", "stats"}), "stats", "not: 0"},
        UsageCase{"WaitNegative", Words({"--wait", "-1", "stats"}), "stats", "not: -1"},
        UsageCase{"WaitNotANumber", Words({"--wait", "soon", "stats"}), "stats", "not: soon"},
        UsageCase{"WaitNan", Words({"--wait", "nan", "stats"}), "stats", "not: nan"},
        UsageCase{"BinWithoutHost", Words({"--bin", "A", "stats"}), "stats", "--bin needs --host"}),
    CaseName());

TEST(TrelhostVersion, ComesFromTheProjectVersionOnTrelhostAndEachService) {
    const TrelhostOutcome o = Trelhost({QStringLiteral("--version")});
    EXPECT_EQ(o.exitCode, 0) << Show(o);
    EXPECT_EQ(o.out, QStringLiteral("trelhost " TREL_VERSION "\n")) << Show(o);
    for (const char* service : {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"}) {
        QProcess process;
        process.start(QDir(ServiceBinDir()).filePath(QString::fromLatin1(service)),
                      {QStringLiteral("--version")}, QIODevice::ReadOnly | QIODevice::Text);
        ASSERT_TRUE(process.waitForFinished(kTrelhostTimeoutMs)) << service;
        EXPECT_EQ(process.exitCode(), 0) << service;
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
                  QStringLiteral("%1 " TREL_VERSION "\n").arg(QLatin1String(service)));
    }
}

// --- the JSON layout ------------------------------------------------------------------------

TEST(TrelhostJson, SuccessAndErrorShareOneLayoutWithNumbersAsNumbers) {
    const TrelhostOutcome info = Trelhost({QStringLiteral("--json"), QStringLiteral("info")});
    ASSERT_EQ(info.exitCode, 0) << Show(info);
    const QJsonObject success = Json(info);
    EXPECT_EQ(success.value(QStringLiteral("command")).toString(), QStringLiteral("info"));
    EXPECT_EQ(success.value(QStringLiteral("exitCode")).toDouble(), 0.0) << Show(info);
    EXPECT_EQ(success.value(QStringLiteral("numbers")).toArray(), QJsonArray({1.0, 0.0, 3.0, 1.0}))
        << Show(info);
    EXPECT_EQ(success.value(QStringLiteral("attribute0"))
                  .toObject()
                  .value(QStringLiteral("value"))
                  .toDouble(),
              -1.0)
        << Show(info);

    const TrelhostOutcome failed = Trelhost({QStringLiteral("--json"), QStringLiteral("--kind"),
                                             QStringLiteral("4"), QStringLiteral("stats")});
    const QJsonObject error = Json(failed);
    EXPECT_EQ(error.value(QStringLiteral("command")).toString(), QStringLiteral("stats"));
    EXPECT_EQ(error.value(QStringLiteral("exitCode")).toDouble(), 1.0) << Show(failed);
    EXPECT_TRUE(
        error.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).isDouble())
        << Show(failed);
}

// --- against services -----------------------------------------------------------------------

class TrelhostCases : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(TREL_HAVE_SERVICES)
        GTEST_SKIP() << "the stand-in indexer services are not part of this build";
#endif
        m_Project = MakeProject(QStringLiteral("project"), QStringLiteral("Coast"),
                                "Sunrise over the bay\t1\tthe sun comes up\n");
    }

    static QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = QDir::temp().filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString m_Project;
};

struct ProjectCase {
    const char* name;
    const char* reason;
};

class TrelhostProjects : public TrelhostCases, public ::testing::WithParamInterface<ProjectCase> {
protected:
    // A path that is what the case's name says.
    QString PathOfCase(const QString& name) {
        if (name == QLatin1String("Missing")) {
            return QDir::temp().filePath(QStringLiteral("no-such-project"));
        }
        if (name == QLatin1String("NotAFolder")) {
            return WriteFile(QStringLiteral("a-file"), "not a folder");
        }
        const QString locked = QDir::temp().filePath(QStringLiteral("locked-project"));
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        return locked;
    }
};

// Refused before any service starts: the record that a service would write never appears.
TEST_P(TrelhostProjects, AreRefusedByNameBeforeAnyServiceStarts) {
    const ProjectCase& c = GetParam();
#if defined(_WIN32)
    if (QLatin1String(c.name) == QLatin1String("Unreadable")) {
        GTEST_SKIP() << "folder permissions are access lists there";
    }
#else
    if (QLatin1String(c.name) == QLatin1String("Unreadable") && geteuid() == 0) {
        GTEST_SKIP() << "every folder is readable to root";
    }
#endif
    const QString path = PathOfCase(QString::fromLatin1(c.name));
    const QString record = QDir::temp().filePath(QStringLiteral("record.jsonl"));
    for (const bool json : {false, true}) {
        QStringList arguments{
            QStringLiteral("--project"), path,   QStringLiteral("--arg"), QStringLiteral("-record"),
            QStringLiteral("--arg"),     record, QStringLiteral("stats")};
        if (json) {
            arguments.prepend(QStringLiteral("--json"));
        }
        const TrelhostOutcome o = Trelhost(arguments);
        EXPECT_EQ(o.exitCode, 2) << Show(o);
        const QString message = QStringLiteral("%1 %2").arg(path, QLatin1String(c.reason));
        EXPECT_TRUE(o.err.contains(message)) << message.toStdString() << "\n" << Show(o);
        if (json) {
            EXPECT_TRUE(Json(o)
                            .value(QStringLiteral("error"))
                            .toObject()
                            .value(QStringLiteral("message"))
                            .toString()
                            .contains(message))
                << Show(o);
        }
        EXPECT_FALSE(QFileInfo::exists(record)) << Show(o);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TrelhostProjects,
                         ::testing::Values(ProjectCase{"Missing", "does not exist"},
                                           ProjectCase{"NotAFolder", "is not a folder"},
                                           ProjectCase{"Unreadable", "cannot be read"}),
                         CaseName());

struct XmlCase {
    const char* name;
    QByteArray document;
    const char* reason;
};

using TrelhostXmlRefusals = CaseTable<TrelhostCases, XmlCase>;

TEST_P(TrelhostXmlRefusals, SayWhySendXmlRefusesTheDocument) {
    const XmlCase& c = GetParam();
    const QString path = WriteFile(QStringLiteral("request.xml"), c.document);
    const TrelhostOutcome o = Trelhost({QStringLiteral("xml"), path});
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("SendXML refuses the document of %1 (0x80000003): %2")
                                   .arg(path, QString::fromUtf8(c.reason))))
        << Show(o);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrelhostXmlRefusals,
    ::testing::Values(XmlCase{"Empty", "", "the document is empty"},
                      XmlCase{"Blank", "  \n", "the document is empty"},
                      XmlCase{"NotXml", "GetStats please", "it is not XML: "},
                      XmlCase{"OtherRoot", "<?xml version=\"1.0\"?><Request MessageID=\"{id}\"/>",
                              "its root element is Request, not the expected ZentSearchMessage"},
                      XmlCase{"NoMessageId", "<ZentSearchMessage Action=\"GetStats\"/>",
                              "its ZentSearchMessage element has no MessageID"}),
    CaseName());

// A sparse file: its size is checked before anything is read.
TEST_F(TrelhostCases, AnXmlDocumentBeyondTheFrameLimitIsRefusedWithTheLimit) {
    const QString path = QDir::temp().filePath(QStringLiteral("huge.xml"));
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(1) << 31));
    huge.close();
    const TrelhostOutcome o = Trelhost({QStringLiteral("xml"), path});
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    EXPECT_TRUE(o.err.contains(
        QStringLiteral("it is 2147483648 bytes, larger than the frame limit of 2147483647 bytes")))
        << Show(o);
    QFile::remove(path);
}

// trelhost, the module and the libraries, but no services, in a folder of their own.
TEST_F(TrelhostCases, AServiceThatCannotStartIsNamedWithTheFolderItWasLookedForIn) {
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("bare-XXXXXX")));
    ASSERT_TRUE(folder.isValid());
    const QDir built(ServiceBinDir());
    for (const QString& name :
         built.entryList({QStringLiteral("trelhost"), QStringLiteral("trelhost.exe"),
                          QStringLiteral("lib*.so*"), QStringLiteral("*.dll")},
                         QDir::Files)) {
        ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(folder.path()).filePath(name)))
            << name.toStdString();
    }
    QFile::setPermissions(QDir(folder.path()).filePath(QStringLiteral("trelhost")),
                          QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QString canonical =
        QDir::toNativeSeparators(QFileInfo(folder.path()).canonicalFilePath());
    struct Kind {
        const char* name;
        const char* program;
    };
    for (const Kind kind : {Kind{"bin", "ZentBinIndexer"}, Kind{"search", "ZentSearch"}}) {
        const TrelhostOutcome o =
            Trelhost({QStringLiteral("--kind"), QLatin1String(kind.name), QStringLiteral("stats")},
                     folder.path());
        EXPECT_EQ(o.exitCode, 1) << Show(o);
        EXPECT_TRUE(o.err.contains(
            QStringLiteral("starting the indexer service failed (0x80000008): Failed to start "
                           "server: %1 was looked for in %2")
                .arg(QLatin1String(kind.program), canonical)))
            << Show(o);
    }
}

// The wait covers the service's start too: a time with a fraction of a second that a start
// still fits in on a busy machine, under a sanitizer or under wine (about 180 ms there, far more
// when the machine is loaded), without slowing the native run much.
#if defined(_WIN32)
constexpr const char* kFractionOfASecond = "2.5";
#else
constexpr const char* kFractionOfASecond = "0.75";
#endif

TEST_F(TrelhostCases, WaitTakesFractionsOfASecond) {
    const QJsonObject silentStats{
        {QStringLiteral("rules"),
         QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("GetStats")},
                                {QStringLiteral("steps"), QJsonArray{}}}}}};
    const QString script = WriteServiceScript(silentStats);
    const TrelhostOutcome o = Trelhost({QStringLiteral("--wait"), QLatin1String(kFractionOfASecond),
                                        QStringLiteral("--arg"), QStringLiteral("-script"),
                                        QStringLiteral("--arg"), script, QStringLiteral("stats")});
    EXPECT_EQ(o.exitCode, 4) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("index statistics did not complete within %1 s")
                                   .arg(QLatin1String(kFractionOfASecond))))
        << Show(o);
}

// A service that serves this user's shared name already (the test's TMPDIR is the user's here).
TEST_F(TrelhostCases, SharedUsesTheUsersServiceAndSaysSo) {
    ServiceProcess shared(QStringLiteral("ZentBinIndexer"), QDir::tempPath());
    ASSERT_TRUE(shared.Start({QStringLiteral("-project"), m_Project}));

    const TrelhostOutcome o =
        Trelhost({QStringLiteral("--shared"), QStringLiteral("--json"), QStringLiteral("stats")});
    EXPECT_EQ(o.exitCode, 0) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("using this user's shared indexer services")))
        << Show(o);
    EXPECT_EQ(Json(o).value(QStringLiteral("bins")).toDouble(), 1.0) << Show(o);

    const TrelhostOutcome own = Trelhost({QStringLiteral("--json"), QStringLiteral("stats")});
    EXPECT_EQ(own.exitCode, 0) << Show(own);
    EXPECT_FALSE(own.err.contains(QStringLiteral("shared"))) << Show(own);
    EXPECT_EQ(Json(own).value(QStringLiteral("bins")).toDouble(), 0.0) << Show(own);
}

TEST_F(TrelhostCases, APrivateServiceFolderIsRemovedWhenTheRunEnds) {
    const TrelhostOutcome o = Trelhost(
        {QStringLiteral("--project"), m_Project, QStringLiteral("search"), QStringLiteral("sun")});
    EXPECT_EQ(o.exitCode, 0) << Show(o);
    EXPECT_TRUE(QDir::temp()
                    .entryList({QStringLiteral("trelhost-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

// -v shows a frame exchange and the command line, and the secrets of neither.
TEST_F(TrelhostCases, VerboseTracesTheFramesWithoutTheSecrets) {
    const QString secret = QStringLiteral("Hunter2-s3cr3t");
    const TrelhostOutcome o = Trelhost({QStringLiteral("-v"), QStringLiteral("--project"),
                                        m_Project, QStringLiteral("--arg"), QStringLiteral("-pass"),
                                        QStringLiteral("--arg"), secret, QStringLiteral("stats")});
    EXPECT_EQ(o.exitCode, 0) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral(
        "trel.search.protocol: service command line: ZentBinIndexer -nouserplaced -pass "
        "[redacted]")))
        << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("sent id="))) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("ZentSearchMessage Action=GetStats"))) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("ZentSearchReply Result=ActionCompleted")))
        << Show(o);
    EXPECT_FALSE(o.err.contains(secret)) << Show(o);
    const TrelhostOutcome quiet =
        Trelhost({QStringLiteral("--project"), m_Project, QStringLiteral("stats")});
    EXPECT_FALSE(quiet.err.contains(QStringLiteral("trel.search.protocol"))) << Show(quiet);
}

} // namespace
