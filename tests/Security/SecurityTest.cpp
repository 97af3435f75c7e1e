// What crosses a boundary, reviewed with tests: every setting reaches the service as words of
// its own, whatever characters it holds; the password and key never reach a log line or
// standard error. That the services' sockets or pipes are their user's alone is the system's
// own matter: SocketOwnerTest_unix.cpp and ImpostorTest_unix.cpp, PipeOwnerTest_win.cpp.

#include "tests/Security/StderrCapture.h"
#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/ProcessControl.h"
#include "tests/Support/ToggleOn.h"
#include "tests/Support/Utf16.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace TrelTest;
using TrelImpl::kIndexerBin;

namespace {

constexpr const char* kPassword = "Pw-7h1s-1s-s3cr3t";
constexpr const char* kKey = "K3y-n0t-f0r-l0gs";
// Far above the ids the module's counter hands out while a test runs.
constexpr int32_t kMismatch = 1000700;
constexpr int32_t kBroken = 1000701;
constexpr int32_t kExit = 1000702;

QString Hashed(const QByteArray& secret) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex());
}

using Security = ClientServiceFixture;

TEST_F(Security, EverySettingReachesTheServiceAsWordsOfItsOwn) {
    const QString mark = QDir::temp().filePath(QStringLiteral("injected"));
    const QStringList hostile = {
        QStringLiteral("; touch %1").arg(mark),
        QStringLiteral("$(touch %1)").arg(mark),
        QStringLiteral("`touch %1`").arg(mark),
        QStringLiteral("two words | touch %1").arg(mark),
        QStringLiteral("*"),
        QStringLiteral("line\nbreak && touch %1").arg(mark),
        QStringLiteral("'\"\\"),
    };
    // Credentials reach the service only while the speech-to-text toggle is on.
    const ToggleOn toggle(kSpeechToTextToggle);
    Client& c = MakeClient(kIndexerBin, {}, {QStringLiteral("-extra"), hostile[5]});
    ASSERT_EQ(c.client->SetLogDirectory(Utf16(hostile[0])), kQelOk);
    ASSERT_EQ(c.client->SetLanguages(Utf16(hostile[1])), kQelOk);
    ASSERT_EQ(c.client->SetCredentials(hostile[2].toUtf8().constData(),
                                       hostile[3].toUtf8().constData(),
                                       hostile[4].toUtf8().constData()),
              kQelOk);
    ASSERT_EQ(c.client->AddServiceArgument(u"-last", Utf16(hostile[6])), kQelOk);
    Initialize(c);
    ASSERT_EQ(Outcome(c.init.get()), kQelOk);

    const QStringList expected = {
        QStringLiteral("-logdir"),    hostile[0],
        QStringLiteral("-languages"), hostile[1],
        QStringLiteral("-user"),      hostile[2],
        QStringLiteral("-pass"),      Hashed(hostile[3].toUtf8()),
        QStringLiteral("-key"),       Hashed(hostile[4].toUtf8()),
        QStringLiteral("-record"),    c.record,
        QStringLiteral("-extra"),     hostile[5],
        QStringLiteral("-last"),      hostile[6],
    };
    EXPECT_EQ(Record(c).arguments, expected);
    EXPECT_FALSE(QFile::exists(mark)) << "a setting was run as a command";
}

QJsonObject WithIds(QJsonObject step, int32_t frameId, int32_t messageId) {
    step.insert(QStringLiteral("frameId"), frameId);
    step.insert(QStringLiteral("messageId"), messageId);
    return step;
}

// A run that makes the plug-in log what it can: a mismatched reply, a broken stream and a
// service that exits (both relaunch it with its whole command line), then shutdown.
TEST_F(Security, ThePasswordAndKeyNeverReachALogLine) {
    const ToggleOn toggle(kSpeechToTextToggle);
    StderrCapture stderrText;
    LogCapture log;
    {
        const QJsonObject completed{{QStringLiteral("reply"), QStringLiteral("ActionCompleted")}};
        const QJsonObject script = Script({
            Rule(QStringLiteral("Mismatch"),
                 {WithIds(completed, kMismatch, kMismatch + 9), completed}),
            Rule(QStringLiteral("Broken"), {RawHeader(kBroken, -1)}),
            Rule(QStringLiteral("Exit"), {Step("exit", 1)}),
        });
        Client& c = MakeClient(kIndexerBin, script);
        ASSERT_EQ(c.client->SetCredentials("someone", kPassword, kKey), kQelOk);
        Initialize(c);
        ASSERT_EQ(Outcome(c.init.get()), kQelOk);
        EXPECT_TRUE(Record(c).arguments.contains(Hashed(kPassword))) << "the password was used";
        for (const auto& request :
             {std::make_pair(kMismatch, "Mismatch"), std::make_pair(kBroken, "Broken"),
              std::make_pair(kExit, "Exit")}) {
            QelRef<Trel::ISearchFuture> future = SendXml(c, request.first, request.second);
            Outcome(future.get());
        }
        QelRef<Trel::ISearchFuture> after = GetStats(c);
        EXPECT_EQ(Outcome(after.get()), kQelOk) << "the relaunched service answers";
        Stop(c);
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("Message IDs do not match!")));
    EXPECT_TRUE(log.Contains(QStringLiteral("Broken reply stream")));
    // Under the plug-in's own category, which a host can route or silence by name.
    EXPECT_EQ(log.CategoryOf(QStringLiteral("Message IDs do not match!")),
              QStringLiteral("trel.search.reply"));
    EXPECT_EQ(log.CategoryOf(QStringLiteral("Broken reply stream")),
              QStringLiteral("trel.search.reply"));
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    const QByteArray errors = stderrText.Text();
    for (const char* secret : {kPassword, kKey}) {
        EXPECT_FALSE(lines.contains(QString::fromLatin1(secret))) << secret << " in\n"
                                                                  << lines.toStdString();
        EXPECT_FALSE(errors.contains(secret)) << secret << " in standard error";
    }
}

// Every local user may read a process's command line. With the host's opt-in the password and
// key go to the service's standard input instead, and the service still sees them; without it
// the command line is exactly what the plug-in built.
TEST_F(Security, ThePasswordAndKeyCanTravelOnStandardInput) {
    struct Case {
        const char* name;
        bool onInput;
        const char* user;
        const char* password;
        const char* key;
    };
    const Case cases[] = {
        {"default", false, "someone", kPassword, kKey},
        {"opt-in", true, "someone", kPassword, kKey},
        {"opt-in, option-like words", true, "-pass", "-key\nnext line", "-record"},
    };
    const ToggleOn speechToText(kSpeechToTextToggle);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<ToggleOn> onInput;
        if (test.onInput) {
            onInput = std::make_unique<ToggleOn>("/Trel/ServiceSecretsOnStandardInput");
        }
        Client& c = MakeClient(kIndexerBin);
        ASSERT_EQ(c.client->SetCredentials(test.user, test.password, test.key), kQelOk);
        Initialize(c);
        ASSERT_EQ(Outcome(c.init.get()), kQelOk);

        const QString user = QString::fromUtf8(test.user);
        const QString password = QString::fromUtf8(test.password);
        const QString key = QString::fromUtf8(test.key);
        const QString flag = QStringLiteral("-secretsfrominput");
        const QString userOption = QStringLiteral("-user");
        const QString passOption = QStringLiteral("-pass");
        const QString keyOption = QStringLiteral("-key");
        const QStringList rest = {QStringLiteral("-record"), c.record};
        QStringList seen, commandLine;
        if (test.onInput) {
            seen = QStringList{flag,      passOption,           Hashed(password.toUtf8()),
                               keyOption, Hashed(key.toUtf8()), userOption,
                               user} +
                   rest;
            commandLine = QStringList{flag, userOption, user} + rest;
        } else {
            seen = QStringList{userOption, user,
                               passOption, Hashed(password.toUtf8()),
                               keyOption,  Hashed(key.toUtf8())} +
                   rest;
            commandLine =
                QStringList{userOption, user, passOption, password, keyOption, key} + rest;
        }
        EXPECT_EQ(Record(c).arguments, seen) << "what the service was given";
        EXPECT_EQ(CommandLineOf(RecordedPid(c.record)), commandLine);
        Stop(c);
    }
}

} // namespace
