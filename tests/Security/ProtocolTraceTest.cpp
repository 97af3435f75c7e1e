// The protocol trace ("trel.search.protocol"): every frame and the service command line, with
// no secret in any line, wherever the secret came from: the client's credentials setting, an
// extra argument, a property, or a raw document of the host's.

#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/ToggleOn.h"

#include "Implementation/Orm/TrelSearch/Client/ProtocolTrace.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Platform/Togl.h"

#include <QLoggingCategory>

using namespace TrelTest;
using TrelImpl::kIndexerBin;
using TrelImpl::ProtocolTrace;

namespace {

// Each route a secret can take has a text of its own, so a failed check that prints the secret
// also tells which setting or document let it through. The user name counts as a secret here too.
constexpr const char* kUser = "Us3r-0f-th3-h0st";
constexpr const char* kPassword = "Pw-tr4c3-s3cr3t";
constexpr const char* kKey = "K3y-tr4c3-s3cr3t";
constexpr const char* kToken = "T0k3n-tr4c3-s3cr3t";
constexpr const char* kPropertySecret = "Pr0p-tr4c3-s3cr3t";
constexpr const char* kDocumentSecret = "D0c-tr4c3-s3cr3t";

// A case holds the words as given and the words expected back. Both lists have the same length in
// each case: a value is replaced by a marker, never dropped, so the reader of a trace still sees
// that the option had one.
struct ArgumentsCase {
    const char* name;
    QStringList words;
    QStringList redacted;
};

// The word after a credential option is its value even if it starts with a dash: "-wgclient" goes
// when it follows "-pass" and stays when it stands as a flag. "-nouserplaced" contains "user" and
// stays, so an option has to match by more than a part of its name. With "=", the option's name is
// kept and the rest goes. "-key" as the last word has no value, and no marker is added for one.
TEST(ProtocolTraceRedaction, TakesTheValueOfEveryCredentialOptionOffTheCommandLine) {
    const QString r = QStringLiteral("[redacted]");
    const ArgumentsCase cases[] = {
        {"credentials",
         {"-logdir", "/log", "-user", kUser, "-pass", kPassword, "-key", kKey},
         {"-logdir", "/log", "-user", r, "-pass", r, "-key", r}},
        {"a value that looks like an option", {"-pass", "-wgclient"}, {"-pass", r}},
        {"joined with =", {"--token=abc", "-password=x"}, {"--token=" + r, "-password=" + r}},
        {"flags and other words stay",
         {"-nouserplaced", "-wgclient", "word"},
         {"-nouserplaced", "-wgclient", "word"}},
        {"a secret option at the end", {"-key"}, {"-key"}},
    };
    for (const ArgumentsCase& c : cases) {
        EXPECT_EQ(ProtocolTrace::RedactedArguments(c.words), c.redacted) << c.name;
    }
}

// The expected text is the beginning of the result, not the whole of it, so a case may leave the
// end open, as the broken documents do with the wording of their closing note.
struct DocumentCase {
    const char* name;
    const char* document;
    const char* shown;
};

// A credential element loses its attributes as well as its text, as Key does with its attribute a.
// A V element is judged by the Property before it: the value after ProjRoot stays, the one after
// ApiKey goes. In a document that breaks off, what was read up to the break is shown, with an open
// Password closed around its marker; a tag that never ends is left out altogether.
TEST(ProtocolTraceRedaction, TakesCredentialElementsAttributesAndValuesOutOfADocument) {
    const DocumentCase cases[] = {
        {"credential elements with children",
         "<M><Credentials><User>u</User><Password>p</Password></Credentials><Mob>x</Mob></M>",
         "<M><Credentials>[redacted]</Credentials><Mob>x</Mob></M>"},
        {"user names and keys", "<M><UserName>u</UserName><Key a=\"1\">k</Key></M>",
         "<M><UserName>[redacted]</UserName><Key a=\"[redacted]\">[redacted]</Key></M>"},
        {"credential attributes", "<M Action=\"Login\" password=\"p\" user=\"u\"/>",
         "<M Action=\"Login\" password=\"[redacted]\" user=\"[redacted]\"/>"},
        {"the value of a credential property",
         "<M><Property>ProjRoot</Property><V>/p</V><Property>ApiKey</Property><V>k</V></M>",
         "<M><Property>ProjRoot</Property><V>/p</V><Property>ApiKey</Property><V>[redacted]</V>"
         "</M>"},
        {"nothing after a break", "<M><Mob>x</Mob><Password>p",
         "<M><Mob>x</Mob><Password>[redacted]</Password> [not well-formed from here"},
        {"a broken tag", "<M><Mob>x</Mob><Pass word=\"p\"", "<M><Mob>x</Mob> [not well-formed"},
    };
    for (const DocumentCase& c : cases) {
        const QString shown = ProtocolTrace::RedactedDocument(c.document);
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shown)))
            << c.name << ": " << shown.toStdString();
        // The comparison above covers a prefix, so this looks through the rest too. The values are
        // single letters that also occur in names and in the kept value "/p", hence the search for
        // them together with their brackets or quotes.
        EXPECT_FALSE(shown.contains(QLatin1String(">p<")) || shown.contains(QLatin1String(">u<")) ||
                     shown.contains(QLatin1String(">k<")) || shown.contains(QLatin1String("\"p\"")))
            << c.name << ": " << shown.toStdString();
    }
}

// A service may echo what the client sent anywhere in a reply: the client's own credentials
// are taken out wherever they stand, as the writer escaped them or not, and an element that a
// "Name" attribute calls a credential keeps only that name.
TEST(ProtocolTraceRedaction, TakesTheClientsCredentialsOutWhereverTheyStand) {
    // The second secret holds an ampersand, a less-than sign and a quote, so it reads differently
    // once written as XML. The escaped case has it with the quote as an entity in the attribute
    // and as a plain quote in the text; both must be recognised as the same secret.
    const QStringList secrets = {QString::fromLatin1(kPassword), QStringLiteral("a&b<\"c")};
    const DocumentCase cases[] = {
        {"an error text",
         "<R><Result Action=\"Error\"><ErrorDescription>bad Pw-tr4c3-s3cr3t!</ErrorDescription>"
         "</Result></R>",
         "<R><Result Action=\"Error\"><ErrorDescription>bad [redacted]!</ErrorDescription>"},
        {"a comment and a processing instruction",
         "<R><!-- Pw-tr4c3-s3cr3t --><?echo Pw-tr4c3-s3cr3t?></R>",
         "<R><!-- [redacted] --><?echo [redacted]?></R>"},
        {"an attribute of any name", "<R note=\"Pw-tr4c3-s3cr3t\"/>", "<R note=\"[redacted]\"/>"},
        {"escaped in text and attributes", "<R v=\"a&amp;b&lt;&quot;c\">x a&amp;b&lt;\"c y</R>",
         "<R v=\"[redacted]\">x [redacted] y</R>"},
        {"named by a Name attribute",
         "<R><Param Name=\"Password\" Value=\"other\">more</Param><Param Name=\"Size\" "
         "Value=\"3\"/></R>",
         "<R><Param Name=\"Password\" Value=\"[redacted]\">[redacted]</Param><Param "
         "Name=\"Size\" Value=\"3\"/></R>"},
    };
    for (const DocumentCase& c : cases) {
        // These secrets are matched by value, so they go even from places whose names say nothing,
        // such as the attribute "note". The bound is passed because the secrets come after it in
        // the argument list.
        const QString shown =
            ProtocolTrace::RedactedDocument(c.document, ProtocolTrace::kDocumentChars, secrets);
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shown)))
            << c.name << ": " << shown.toStdString();
    }
    // Cut by the bound, a secret still goes whole.
    const QString cut = ProtocolTrace::RedactedDocument(
        "<R>" + QByteArray(90, 'x') + "Pw-tr4c3-s3cr3t</R>", 100, secrets);
    // The secret starts after 3 + 90 characters, so a bound of 100 applied to the raw text would
    // leave its first seven. Looking for the first four catches such a remnant as well as the
    // whole secret.
    EXPECT_FALSE(cut.contains(QStringLiteral("Pw-t"))) << cut.toStdString();
}

TEST(ProtocolTraceRedaction, ShowsABoundedPartOfALongDocument) {
    QByteArray document = "<M>";
    for (int i = 0; i < 10000; ++i) {
        document += "<Mob>clip</Mob>";
    }
    document += "</M>";
    // The document is 3 + 10000 * 15 + 4 = 150007 bytes long. The closing note gives that full
    // size, not the size shown, and takes 25 characters here; the allowance of 40 above the bound
    // leaves room for it.
    const QString shown = ProtocolTrace::RedactedDocument(document, 100);
    EXPECT_LE(shown.size(), 100 + 40);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("... (%1 bytes in all)").arg(document.size())));
}

// Switches the trace on for a scope, and the speech-to-text toggle that lets credentials reach
// the service.
class TraceOn {
public:
    // Both settings belong to the whole process. The destructor sets the toggle to false and
    // clears the filter rules instead of restoring earlier ones, so these scopes must not be
    // nested: the end of an inner one would switch the trace off for the outer one.
    TraceOn() {
        QLoggingCategory::setFilterRules(QStringLiteral("trel.search.protocol.debug=true"));
        Togl_SetToggle(kSpeechToTextToggle, true);
    }
    ~TraceOn() {
        Togl_SetToggle(kSpeechToTextToggle, false);
        QLoggingCategory::setFilterRules(QString());
    }
};

using ProtocolTraceRun = ClientServiceFixture;

TEST_F(ProtocolTraceRun, ShowsAFrameExchangeAndTheCommandLineWithNoSecretInThem) {
    LogCapture log;
    {
        // The log capture outlives this block, so the checks below also see what is traced while
        // the client stops.
        TraceOn trace;
        Client& c =
            MakeClient(kIndexerBin, {}, {QStringLiteral("-token"), QString::fromLatin1(kToken)});
        // Set before Initialize, because the credentials are expected on the command line that
        // launches the service.
        ASSERT_EQ(c.client->SetCredentials(kUser, kPassword, kKey), kQelOk);
        Initialize(c);
        ASSERT_EQ(Outcome(c.init.get()), kQelOk);

        QelRef<Trel::ISearchFuture> property;
        ASSERT_EQ(c.client->SetProperty("Password", kPropertySecret, property.put()), kQelOk);
        Track(property);
        EXPECT_EQ(Outcome(property.get()), kQelOk);

        // The token attribute stands outside the Credentials element, so redacting that element
        // alone would not remove it. The fixed message id lets the checks below find both this
        // request and its reply in the log.
        const QByteArray document =
            QByteArrayLiteral("<?xml version=\"1.0\"?><ZentSearchMessage MessageID=\"1000800\" "
                              "Action=\"Login\"><Credentials><User>") +
            kUser + "</User><Password>" + kDocumentSecret + "</Password></Credentials>" +
            "<Session token=\"" + kDocumentSecret + "\"/></ZentSearchMessage>";
        QelRef<Trel::ISearchFuture> raw;
        ASSERT_EQ(c.client->SendXML(document.constData(), static_cast<uint32_t>(document.size()),
                                    raw.put()),
                  kQelOk);
        Track(raw);
        Outcome(raw.get()); // the stand-in knows no "Login": an error reply, traced too

        QelRef<Trel::ISearchFuture> stats = GetStats(c);
        EXPECT_EQ(Outcome(stats.get()), kQelOk);
        Stop(c);
    }
    // These checks show that the trace did write the command line and the frames. Without them the
    // search for secrets further down would also pass on an empty log.
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "service command line: ZentBinIndexer -user [redacted] -pass [redacted] -key [redacted]")));
    EXPECT_TRUE(log.Contains(QStringLiteral("-token [redacted]")));
    EXPECT_TRUE(log.Contains(QStringLiteral("ZentSearchMessage Action=SetProperty")));
    EXPECT_TRUE(log.Contains(QStringLiteral("<Property>Password</Property><V>[redacted]</V>")));
    EXPECT_TRUE(log.Contains(QStringLiteral("sent id=1000800 ZentSearchMessage Action=Login")));
    EXPECT_TRUE(log.Contains(QStringLiteral("<Credentials>[redacted]</Credentials>")));
    EXPECT_TRUE(log.Contains(QStringLiteral("received id=1000800 ZentSearchReply Result=Error")));
    EXPECT_TRUE(log.Contains(QStringLiteral("ZentSearchMessage Action=GetStats")));
    EXPECT_TRUE(log.Contains(QStringLiteral("ZentSearchReply Result=ActionCompleted")));
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    for (const char* secret : {kUser, kPassword, kKey, kToken, kPropertySecret, kDocumentSecret}) {
        EXPECT_FALSE(lines.contains(QString::fromLatin1(secret))) << secret << " in\n"
                                                                  << lines.toStdString();
    }
}

TEST_F(ProtocolTraceRun, TakesTheClientsCredentialsOutOfWhatTheServiceEchoes) {
    // The password comes back in three places: the error text, a processing instruction and an
    // attribute. The user name stands in the error text and the key in a comment. Here the trace
    // has to know the secrets from SetCredentials, as no list is handed to it.
    const QString echo =
        QStringLiteral("<ErrorDescription>no access for %1 with %2</ErrorDescription>"
                       "<!-- %3 --><?echo %2?><Param Name=\"Password\" Value=\"%2\"/>")
            .arg(QLatin1String(kUser), QLatin1String(kPassword), QLatin1String(kKey));
    LogCapture log;
    {
        TraceOn trace;
        Client& c = MakeClient(
            kIndexerBin,
            Script({Rule(QStringLiteral("Echo"), {ReplyStep(QStringLiteral("Error"), echo)})}));
        ASSERT_EQ(c.client->SetCredentials(kUser, kPassword, kKey), kQelOk);
        Initialize(c);
        ASSERT_EQ(Outcome(c.init.get()), kQelOk);
        QelRef<Trel::ISearchFuture> echoed = SendXml(c, 1000810, "Echo");
        // The scripted reply is an "Error", so the request fails; its text is traced all the same.
        EXPECT_EQ(Outcome(echoed.get()), kQelFailed);
        Stop(c);
    }
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "<ErrorDescription>no access for [redacted] with [redacted]</ErrorDescription>")));
    // The service sends this Param empty and self-closed. An element named as a credential is
    // shown with redacted content even so.
    EXPECT_TRUE(log.Contains(
        QStringLiteral("<Param Name=\"Password\" Value=\"[redacted]\">[redacted]</Param>")));
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    for (const char* secret : {kUser, kPassword, kKey}) {
        EXPECT_FALSE(lines.contains(QString::fromLatin1(secret))) << secret << " in\n"
                                                                  << lines.toStdString();
    }
}

// The same launch and GetStats request as in the traced run, without TraceOn. The two texts looked
// for are ones that run does find, so their absence means the trace is silent. This relies on
// earlier TraceOn scopes having cleared their filter rules.
TEST_F(ProtocolTraceRun, IsOffByDefault) {
    // Captured from before the start, since the command line would be traced at launch.
    LogCapture log;
    Client& c = StartClient(kIndexerBin);
    QelRef<Trel::ISearchFuture> stats = GetStats(c);
    EXPECT_EQ(Outcome(stats.get()), kQelOk);
    Stop(c);
    EXPECT_FALSE(log.Contains(QStringLiteral("sent id=")));
    EXPECT_FALSE(log.Contains(QStringLiteral("service command line")));
}

} // namespace
