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

// How a message for exit code 2 ends on standard error. Both the usage tests and
// TrelhostCommandLine compare it after trimming, as the message is followed by a newline.
const QString kTryHelp = QStringLiteral("(try 'trelhost --help')");

// Turns literals, read as UTF-8, into an argument list for the case tables. An empty literal stays
// in the list as an empty argument, which the EmptyProject case needs to give --project an empty
// value.
QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) {
        list.append(QString::fromUtf8(word));
    }
    return list;
}

// Empty parts are skipped so that the newline ending the last line does not count: "a\n" is one
// line, not two.
QStringList StderrLines(const TrelhostOutcome& o) {
    return o.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// --- usage ----------------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* command; // as the JSON error names it; empty when none was recognised
    // A fragment of the message, looked for in the text form by one test and in the JSON form by
    // the other, so it must occur in both.
    const char* message;
};

// GoogleTest finds this through the type's own namespace and prints the case by name; without it a
// failure would show the parameter as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// Has no SetUp of its own, so these cases need neither a project nor the services and run in
// builds without them.
class TrelhostUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(TrelhostUsage, IsOneLineWithAPointerToTheHelp) {
    const UsageCase& c = GetParam();
    const TrelhostOutcome o = Trelhost(c.arguments);
    EXPECT_EQ(o.exitCode, 2) << Show(o);
    // With exactly one line, the prefix at the start and the pointer at the end checked below must
    // sit on the same line. An assertion stops here because those checks mean little for several
    // lines.
    ASSERT_EQ(StderrLines(o).size(), 1) << Show(o);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("trelhost: "))) << Show(o);
    EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.message))) << Show(o);
    EXPECT_TRUE(o.err.trimmed().endsWith(kTryHelp)) << Show(o);
    EXPECT_TRUE(o.out.isEmpty()) << Show(o);
}

// Runs the same table as the text test with --json in front. The message is still expected as one
// line on standard error as well as inside the object.
TEST_P(TrelhostUsage, IsAJsonObjectOnStandardOutputUnderJson) {
    const UsageCase& c = GetParam();
    const TrelhostOutcome o = Trelhost(QStringList{QStringLiteral("--json")} + c.arguments);
    EXPECT_EQ(o.exitCode, 2) << Show(o);
    EXPECT_EQ(StderrLines(o).size(), 1) << Show(o);
    const QJsonObject root = Json(o);
    // toString() gives an empty string for a missing or null key too, so the cases where no
    // command was recognised accept any of these forms.
    EXPECT_EQ(root.value(QStringLiteral("command")).toString(), QString::fromUtf8(c.command))
        << Show(o);
    EXPECT_EQ(root.value(QStringLiteral("exitCode")).toDouble(), 2.0) << Show(o);
    const QString message =
        root.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << Show(o);
}

// Most rows put a valid command after a bad option: the JSON error must still name it, as with
// "--frob stats", which expects "stats". The rows ending in "not: " and a value check that the
// refused value is quoted back. "nan" has its own row because number parsers commonly accept it
// and it fails every ordered comparison, so a plain range check can miss it.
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
    // TREL_VERSION must be a string literal, as it is joined with its neighbours at compile time.
    EXPECT_EQ(o.out, QStringLiteral("trelhost " TREL_VERSION "\n")) << Show(o);
    for (const char* service : {"ZentBinIndexer", "ZentPhoneticIndexer", "ZentSearch"}) {
        QProcess process;
        // The services are started directly, not through trelhost. Text mode turns "\r\n" into
        // "\n", so the exact comparison below holds on Windows too.
        process.start(QDir(ServiceBinDir()).filePath(QString::fromLatin1(service)),
                      {QStringLiteral("--version")}, QIODevice::ReadOnly | QIODevice::Text);
        // This is also false when the program could not be started, so a missing service stops the
        // test here with its name.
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
    // The array is compared as JSON values, so a number written as a string, "1" instead of 1,
    // would not be equal.
    EXPECT_EQ(success.value(QStringLiteral("numbers")).toArray(), QJsonArray({1.0, 0.0, 3.0, 1.0}))
        << Show(info);
    // A missing value would read as 0, so -1 can only come from a number that is really there.
    EXPECT_EQ(success.value(QStringLiteral("attribute0"))
                  .toObject()
                  .value(QStringLiteral("value"))
                  .toDouble(),
              -1.0)
        << Show(info);

    // A numeric kind passes the command line and fails later, in the run: the exit code is 1,
    // whereas the unknown word "lamp" in the usage table gives 2.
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
    // Where the services are not built, the skip returns from here and GoogleTest does not run the
    // test body, so no test of this fixture or of those derived from it sees an empty m_Project.
    void SetUp() override {
#if !defined(TREL_HAVE_SERVICES)
        GTEST_SKIP() << "the stand-in indexer services are not part of this build";
#endif
        // The statistics count this project as one bin, which the --shared test relies on, and its
        // text holds "sun", the word the search tests use.
        m_Project = MakeProject(QStringLiteral("project"), QStringLiteral("Coast"),
                                "Sunrise over the bay\t1\tthe sun comes up\n");
    }

    // Writes a file into this process's temporary folder, replacing one of the same name, and
    // returns its path. The file is flushed and closed as the QFile goes out of scope, so trelhost
    // finds it whole. A failed open is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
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
    // What follows the path and one space in the error message.
    const char* reason;
};

void PrintTo(const ProjectCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the parameter to the existing fixture through WithParamInterface; TestWithParam would
// bring in a second ::testing::Test base.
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
        // Reached for any name other than the two above. The folder has to exist before its
        // permissions are cut down, and with write permission alone its owner cannot list it.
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
    // Permission bits do not hold root back, so the locked folder could be read after all. The
    // skip comes before PathOfCase, so the folder is not even made.
    if (QLatin1String(c.name) == QLatin1String("Unreadable") && geteuid() == 0) {
        GTEST_SKIP() << "every folder is readable to root";
    }
#endif
    const QString path = PathOfCase(QString::fromLatin1(c.name));
    // Handed on to the service as "-record" and this path, one --arg for each word. A service that
    // got as far as starting would leave the file behind.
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
        // Both values are filled in by one arg() call, so a "%2" that happened to be in the path
        // would not be replaced. The Missing case expects the full path, a space and "does not
        // exist".
        const QString message = QStringLiteral("%1 %2").arg(path, QLatin1String(c.reason));
        // Holds in both rounds: under --json the message still goes to standard error, and the
        // object repeats it.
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
        // Checked in each round, so a service started by the text run is not blamed on the JSON
        // run.
        EXPECT_FALSE(QFileInfo::exists(record)) << Show(o);
    }
}

// PathOfCase picks the path by these names, so a new row needs a branch there or it gets the
// locked folder.
INSTANTIATE_TEST_SUITE_P(Table, TrelhostProjects,
                         ::testing::Values(ProjectCase{"Missing", "does not exist"},
                                           ProjectCase{"NotAFolder", "is not a folder"},
                                           ProjectCase{"Unreadable", "cannot be read"}),
                         CaseName());

struct XmlCase {
    const char* name;
    QByteArray document;
    // The wording after the document's path and the error code. It may stop early: NotXml ends at
    // its colon, leaving the details after it open.
    const char* reason;
};

void PrintTo(const XmlCase& c, std::ostream* os) {
    *os << c.name;
}

using TrelhostXmlRefusals = CaseTable<TrelhostCases, XmlCase>;

TEST_P(TrelhostXmlRefusals, SayWhySendXmlRefusesTheDocument) {
    const XmlCase& c = GetParam();
    const QString path = WriteFile(QStringLiteral("request.xml"), c.document);
    const TrelhostOutcome o = Trelhost({QStringLiteral("xml"), path});
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    // The path in the message is the one given on the command line, unchanged, and the exit code
    // is 1, not 2: the command line was fine and the document was not.
    EXPECT_TRUE(o.err.contains(QStringLiteral("SendXML refuses the document of %1 (0x80000003): %2")
                                   .arg(path, QString::fromUtf8(c.reason))))
        << Show(o);
}

// The last two documents break one rule each, so the reason is unambiguous: OtherRoot has a
// MessageID under the wrong root, NoMessageId the right root without the attribute. Blank shows
// that white space alone counts as empty and does not reach the XML complaint.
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
    // 1 << 31 is 2147483648, one byte above 2147483647, the largest signed 32-bit length. The
    // shift is done in qint64 because that value does not fit an int.
    ASSERT_TRUE(huge.resize(qint64(1) << 31));
    huge.close();
    const TrelhostOutcome o = Trelhost({QStringLiteral("xml"), path});
    EXPECT_EQ(o.exitCode, 1) << Show(o);
    EXPECT_TRUE(o.err.contains(
        QStringLiteral("it is 2147483648 bytes, larger than the frame limit of 2147483647 bytes")))
        << Show(o);
    // Removed at once instead of with the temporary folder, since a file system without sparse
    // files gives it two real gigabytes.
    QFile::remove(path);
}

// trelhost, the module and the libraries, but no services, in a folder of their own.
TEST_F(TrelhostCases, AServiceThatCannotStartIsNamedWithTheFolderItWasLookedForIn) {
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("bare-XXXXXX")));
    ASSERT_TRUE(folder.isValid());
    const QDir built(ServiceBinDir());
    // The name filters leave the services out simply by not matching them. Libraries are copied
    // under both the Unix and the Windows patterns, as trelhost has to load and run from the new
    // folder.
    for (const QString& name :
         built.entryList({QStringLiteral("trelhost"), QStringLiteral("trelhost.exe"),
                          QStringLiteral("lib*.so*"), QStringLiteral("*.dll")},
                         QDir::Files)) {
        ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(folder.path()).filePath(name)))
            << name.toStdString();
    }
    // This is the Unix name, where the copy must be executable. On Windows the program is
    // trelhost.exe, so the call finds nothing, and its result is not looked at.
    QFile::setPermissions(QDir(folder.path()).filePath(QStringLiteral("trelhost")),
                          QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    // The message gives the folder with symbolic links resolved and in the platform's separators,
    // so the expected text has to be brought to the same form; a temporary folder is often reached
    // through a link.
    const QString canonical =
        QDir::toNativeSeparators(QFileInfo(folder.path()).canonicalFilePath());
    struct Kind {
        const char* name;
        const char* program;
    };
    // Two kinds are tried to show that the message names the program belonging to the kind asked
    // for, not a fixed one. Here the module loads and the service does not start, which gives exit
    // code 1; a missing module gives 3 in the command-line table.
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
    // The rule matches GetStats and has no steps, so the service takes the request and sends
    // nothing back. The statistics cannot complete, and the run has to end by its own limit.
    const QJsonObject silentStats{
        {QStringLiteral("rules"),
         QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("GetStats")},
                                {QStringLiteral("steps"), QJsonArray{}}}}}};
    const QString script = WriteServiceScript(silentStats);
    // The service's arguments are passed word by word, so an option with a value takes two --arg.
    const TrelhostOutcome o = Trelhost({QStringLiteral("--wait"), QLatin1String(kFractionOfASecond),
                                        QStringLiteral("--arg"), QStringLiteral("-script"),
                                        QStringLiteral("--arg"), script, QStringLiteral("stats")});
    // Exit code 4 is the limit running out, apart from 1 for a failed run. The message repeats the
    // time as it was typed, so "0.75" must not come back rounded to "1" or "0".
    EXPECT_EQ(o.exitCode, 4) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("index statistics did not complete within %1 s")
                                   .arg(QLatin1String(kFractionOfASecond))))
        << Show(o);
}

// A service that serves this user's shared name already (the test's TMPDIR is the user's here).
TEST_F(TrelhostCases, SharedUsesTheUsersServiceAndSaysSo) {
    // Started with the project before trelhost runs, and kept in scope for both runs below, so
    // that the second one could reach it by mistake.
    ServiceProcess shared(QStringLiteral("ZentBinIndexer"), QDir::tempPath());
    ASSERT_TRUE(shared.Start({QStringLiteral("-project"), m_Project}));

    const TrelhostOutcome o =
        Trelhost({QStringLiteral("--shared"), QStringLiteral("--json"), QStringLiteral("stats")});
    // No --project is given here, so the one bin counted below can only come from the service
    // started above. The notice goes to standard error and leaves standard output to the JSON
    // object.
    EXPECT_EQ(o.exitCode, 0) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("using this user's shared indexer services")))
        << Show(o);
    EXPECT_EQ(Json(o).value(QStringLiteral("bins")).toDouble(), 1.0) << Show(o);

    // The same command without --shared. A count of 0 instead of 1 shows that another service,
    // without the project, answered.
    const TrelhostOutcome own = Trelhost({QStringLiteral("--json"), QStringLiteral("stats")});
    EXPECT_EQ(own.exitCode, 0) << Show(own);
    EXPECT_FALSE(own.err.contains(QStringLiteral("shared"))) << Show(own);
    EXPECT_EQ(Json(own).value(QStringLiteral("bins")).toDouble(), 0.0) << Show(own);
}

// A search is run so that a service has really been started and had a folder to leave behind. The
// folder searched is this test process's own, passed to trelhost through the environment, so runs
// of other tests in parallel cannot disturb the result.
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
    // A distinctive text, so that finding it in the trace can only mean that the password argument
    // leaked.
    const QString secret = QStringLiteral("Hunter2-s3cr3t");
    const TrelhostOutcome o = Trelhost({QStringLiteral("-v"), QStringLiteral("--project"),
                                        m_Project, QStringLiteral("--arg"), QStringLiteral("-pass"),
                                        QStringLiteral("--arg"), secret, QStringLiteral("stats")});
    EXPECT_EQ(o.exitCode, 0) << Show(o);
    // The option stays visible and just its value is replaced, so the trace still shows which
    // arguments the service got.
    EXPECT_TRUE(o.err.contains(QStringLiteral(
        "trel.search.protocol: service command line: ZentBinIndexer -nouserplaced -pass "
        "[redacted]")))
        << Show(o);
    // Fragments are compared, not whole lines, because ids vary between runs.
    EXPECT_TRUE(o.err.contains(QStringLiteral("sent id="))) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("ZentSearchMessage Action=GetStats"))) << Show(o);
    EXPECT_TRUE(o.err.contains(QStringLiteral("ZentSearchReply Result=ActionCompleted")))
        << Show(o);
    // Looks through all of standard error, so the frames and other log lines are covered along
    // with the command line.
    EXPECT_FALSE(o.err.contains(secret)) << Show(o);
    // The counterpart: without -v not one line of this logging category may appear.
    const TrelhostOutcome quiet =
        Trelhost({QStringLiteral("--project"), m_Project, QStringLiteral("stats")});
    EXPECT_FALSE(quiet.err.contains(QStringLiteral("trel.search.protocol"))) << Show(quiet);
}

} // namespace

// --- the command line's smaller promises ----------------------------------------------------

enum class Where { Built, WithoutModule };

// One run of trelhost with its input, its surroundings and what it must print. The rows fill the
// fields by position, so a new field has to be added to all of them in the same place.
struct CliCase {
    const char* name;
    QStringList arguments;
    QByteArray input; // written to standard input
    bool outputFull;  // standard output is a file that takes no byte (Unix: /dev/full)
    Where where;
    int exitCode;
    // This and err are fragments. Leaving one empty asks for nothing, since any text contains the
    // empty string.
    const char* out; // on standard output
    const char* err; // on standard error; %1 is trelhost's folder
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

// trelhost and its libraries without the module, in a folder of their own.
QString FolderWithoutModule(const QTemporaryDir& folder) {
    const QDir built(ServiceBinDir());
    for (const QString& name :
         built.entryList({QStringLiteral("trelhost"), QStringLiteral("trelhost.exe"),
                          QStringLiteral("lib*.so*"), QStringLiteral("*.dll")},
                         QDir::Files)) {
        // Matches on part of the name, so the prefix "lib" and the endings ".so" or ".dll" make no
        // difference between platforms.
        if (!name.contains(QStringLiteral("TrelSearchClient"))) {
            EXPECT_TRUE(QFile::copy(built.filePath(name), QDir(folder.path()).filePath(name)));
        }
    }
    QFile::setPermissions(QDir(folder.path()).filePath(QStringLiteral("trelhost")),
                          QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    return QFileInfo(folder.path()).canonicalFilePath();
}

using TrelhostCommandLine = CaseTable<TrelhostCases, CliCase>;

TEST_P(TrelhostCommandLine, KeepsItsWord) {
    const CliCase& c = GetParam();
    // Made for each case but filled for WithoutModule alone. It is declared before the process and
    // so destroyed after it, which keeps the program's folder in place while it runs.
    QTemporaryDir bare(QDir::temp().filePath(QStringLiteral("bare-XXXXXX")));
    ASSERT_TRUE(bare.isValid());
    const QString folder = c.where == Where::Built ? ServiceBinDir() : FolderWithoutModule(bare);
    QProcess process;
    // Must be set before start(). Every write to /dev/full fails as on a full disk, and as the
    // output then bypasses the pipe, nothing arrives in o.out.
    if (c.outputFull) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    process.start(QDir(folder).filePath(QStringLiteral("trelhost")), c.arguments,
                  QIODevice::ReadWrite | QIODevice::Text);
    process.write(c.input);
    // Closes once the buffered input has been written. Without this end of input, a run of "xml -"
    // would wait for more until it timed out.
    process.closeWriteChannel();
    const TrelhostOutcome o = FinishTrelhost(process);

    EXPECT_EQ(o.exitCode, c.exitCode) << Show(o);
    EXPECT_TRUE(o.out.contains(QString::fromUtf8(c.out))) << Show(o);
    QString err = QString::fromUtf8(c.err);
    // replace() leaves a text without %1 as it is, whereas arg() would log a warning for it, and
    // most rows have none.
    err.replace(QStringLiteral("%1"), QDir::toNativeSeparators(folder));
    EXPECT_TRUE(o.err.contains(err)) << Show(o);
    // All failures with exit code 2 end in the pointer to the help, a missing project folder
    // included, so the rows need not repeat it.
    if (c.exitCode == 2) {
        EXPECT_TRUE(o.err.trimmed().endsWith(kTryHelp)) << Show(o);
    }
}

// Has the expected root element and a MessageID, so it passes the checks that TrelhostXmlRefusals
// covers and reaches the service.
const QByteArray kStatsDocument =
    QByteArrayLiteral("<ZentSearchMessage MessageID=\"{id}\" Action=\"GetStats\"/>");

// The exit codes here are 0 for success, 1 for a run that failed, 2 for wrong usage and 3 for a
// missing module. The JSON rows expect a space after the colon, so they depend on the indented
// layout. The last row stops after "and in " because the second folder is left open.
INSTANTIATE_TEST_SUITE_P(Table, TrelhostCommandLine,
                         ::testing::Values(
#if !defined(_WIN32)
                             CliCase{
                                 "AnUnwrittenOutputFailsTheRun",
                                 Words({"--version"}),
                                 {},
                                 true,
                                 Where::Built,
                                 1,
                                 "",
                                 "trelhost: the output could not be written to standard output"},
#endif
                             CliCase{"XmlDashReadsStandardInput", Words({"xml", "-"}),
                                     kStatsDocument, false, Where::Built, 0, "--- reply 1", ""},
                             CliCase{"HelpUnderJson",
                                     Words({"--json", "--help"}),
                                     {},
                                     false,
                                     Where::Built,
                                     0,
                                     "\"command\": \"help\"",
                                     ""},
                             CliCase{"VersionUnderJson",
                                     Words({"--json", "--version"}),
                                     {},
                                     false,
                                     Where::Built,
                                     0,
                                     "\"version\": \"" TREL_VERSION "\"",
                                     ""},
                             CliCase{"EmptyProject",
                                     Words({"--project", "", "stats"}),
                                     {},
                                     false,
                                     Where::Built,
                                     2,
                                     "",
                                     "--project needs a folder"},
                             CliCase{"SearchOptionOnStats",
                                     Words({"--scripts", "stats"}),
                                     {},
                                     false,
                                     Where::Built,
                                     2,
                                     "",
                                     "--scripts belongs to the search command, not to stats"},
                             CliCase{"StatsOptionOnSearch",
                                     Words({"search", "sun", "--update"}),
                                     {},
                                     false,
                                     Where::Built,
                                     2,
                                     "",
                                     "--update belongs to the stats command, not to search"},
                             CliCase{"MissingProjectPointsToTheHelp",
                                     Words({"--project", "no-such-folder", "stats"}),
                                     {},
                                     false,
                                     Where::Built,
                                     2,
                                     "",
                                     "no-such-folder does not exist"},
                             CliCase{"MissingModuleNamesEachFolder",
                                     Words({"info"}),
                                     {},
                                     false,
                                     Where::WithoutModule,
                                     3,
                                     "",
                                     "was looked for in %1 and in "}),
                         CaseName());

// --- a lost connection under --shared -------------------------------------------------------

struct LostCase {
    const char* name;
    QStringList arguments;
    const char* action; // the request whose first connection the service closes
    bool shared;
    int exitCode;
};

void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.name;
}

using TrelhostLostConnection = CaseTable<TrelhostCases, LostCase>;

// A service of the test's serves the shared name (the test's TMPDIR) and closes the connection
// on the first request, as a shared service does that goes away with the run that started it;
// it answers the next one. Only a search or the statistics under --shared are made again.
TEST_P(TrelhostLostConnection, IsRepeatedOnceForAReadUnderSharedServicesOnly) {
    const LostCase& c = GetParam();
    // The rule applies once: the first request with this action has its connection closed, and a
    // second one falls through to "index", which has to answer it for the run to end with 0.
    QJsonObject closeOnce = Rule(QString::fromUtf8(c.action), {Step("close", true)});
    closeOnce.insert(QStringLiteral("times"), 1);
    const QString script = WriteServiceScript(Script({closeOnce}, QStringLiteral("index")));
    // Has to be serving the shared name before trelhost starts, so that a run with --shared
    // connects to this scripted service.
    ServiceProcess service(QStringLiteral("ZentBinIndexer"), QDir::tempPath());
    ASSERT_TRUE(service.Start({QStringLiteral("-script"), script}));
    QStringList arguments{QStringLiteral("--project"), m_Project};
    if (c.shared) {
        arguments.append(QStringLiteral("--shared"));
    }
    const TrelhostOutcome o = Trelhost(arguments + c.arguments);

    EXPECT_EQ(o.exitCode, c.exitCode) << Show(o);
    // Compared with shared, not just expected: a private run must not report a loss, as it never
    // meets the scripted service.
    EXPECT_EQ(o.err.contains(QStringLiteral("The connection to the indexer service was lost")),
              c.shared)
        << Show(o);
    // Exit code 0 under --shared means that the second try was made and answered. SharedStats
    // therefore expects the notice, while SharedPropertyIsNotRepeated, with shared true and exit
    // code 1, must report the loss and not try again.
    EXPECT_EQ(o.err.contains(QStringLiteral("the request is made once more")),
              c.shared && c.exitCode == 0)
        << Show(o);
}

// Query and GetStats only read, so asking twice does no harm. GetProperty is the row that shows
// that other requests fail at the first loss.
INSTANTIATE_TEST_SUITE_P(
    Table, TrelhostLostConnection,
    ::testing::Values(
        LostCase{"SharedSearch", Words({"search", "sun"}), "Query", true, 0},
        LostCase{"SharedStats", Words({"stats"}), "GetStats", true, 0},
#if !defined(_WIN32)
        // A private service is this run's own and not the scripted one: nothing is lost.
        // (Windows has no private services: its pipe names are one namespace per machine.)
        LostCase{"PrivateStats", Words({"stats"}), "GetStats", false, 0},
#endif
        LostCase{"SharedPropertyIsNotRepeated", Words({"get", "Volume"}), "GetProperty", true, 1}),
    CaseName());
