/*
 * Pins down how a search client launches its indexer service: the exact command line, and how the
 * initialisation future and the client state settle. The table test sets the toggles, creates and
 * configures a client, initialises it and compares the arguments the service recorded with the
 * row's list. The other tests go through the fixture's MakeClient and Initialize, then provoke a
 * plain connection, a kind with no service, an early stop and an early cancel. Where the outcome
 * is a race, they accept either ending.
 */
#include "tests/Support/CaseTable.h"
#include "tests/Support/ToggleOn.h"
#include "tests/Worker/WorkerFixture.h"

#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Platform/Togl.h"
#include "Platform/TrelSearchSupport.h"

#include <QCryptographicHash>

using namespace TrelTest;

namespace {

constexpr const char* kUserPlaced = "/Ednor/IndexSupportsUserPlaced";

// NotInitialized asks for a toggle library nobody has initialised in this process; the other two
// values initialise it and then set kUserPlaced off or on.
enum class Toggles { NotInitialized, UserPlacedOff, UserPlacedOn };

struct CommandLineCase {
    const char* name;
    int32_t kind;
    Toggles toggles;
    // Decides whether credentials reach the command line: with settings on and this off, the row
    // expects no -user, -pass or -key.
    bool speechToText;
    bool settings; // log folder, languages, credentials, workgroup flags 5, 0, -1, 0, "-x 1"
    // Leaves out the trailing -record pair, which the test appends itself.
    QStringList expected;
};

// The form in which the password and the key are expected on the command line: the prefix, then 64
// lowercase hex digits, so "pw" itself must not show up there.
QString Hashed(const char* secret) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex());
}

// The NotInitialized row stands first because the rows after it initialise the toggle library for
// the rest of the process; placed later, it would be skipped.
std::vector<CommandLineCase> CommandLineCases() {
    const QString database = QStringLiteral("SearchData\\") + GetIndexerDatabaseName();
    return {
        {"BinIndexerWithNothingSetIsEmpty",
         TrelImpl::kIndexerBin,
         Toggles::NotInitialized,
         true,
         false,
         {}},
        {"PhoneticIndexerWithUserPlacedOnIsEmpty",
         TrelImpl::kIndexerPhonetic,
         Toggles::UserPlacedOn,
         true,
         false,
         {}},
        {"SearchServiceStartsWithTimeoutAndDatabase",
         TrelImpl::kIndexerSearch,
         Toggles::UserPlacedOn,
         false,
         false,
         {"-timeout", "-1", "-database", database}},
        {"EverySettingInOrder",
         TrelImpl::kIndexerSearch,
         Toggles::UserPlacedOff,
         true,
         true,
         {"-timeout", "-1", "-database", database, "-logdir", "/logs/here", "-languages", "en,fr",
          "-user", "ann", "-pass", Hashed("pw"), "-key", Hashed("k3y"), "-wginstalled",
          "-wgdisconnected", "-nouserplaced", "-x", "1"}},
        {"CredentialsOnlyWithSpeechToText",
         TrelImpl::kIndexerBin,
         Toggles::UserPlacedOn,
         false,
         true,
         {"-logdir", "/logs/here", "-languages", "en,fr", "-wginstalled", "-wgdisconnected", "-x",
          "1"}},
    };
}

void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

using WorkerCommandLine = CaseTable<WorkerFixture, CommandLineCase>;

TEST_P(WorkerCommandLine, IsBuiltInTheServiceOrder) {
    const CommandLineCase& c = GetParam();
    if (c.toggles == Toggles::NotInitialized && Togl_IsInitialized()) {
        GTEST_SKIP() << "the toggle library was initialised by an earlier test of this process";
    }
    // Done before the client is created, so the row's values hold whenever the client reads them.
    if (c.toggles != Toggles::NotInitialized) {
        Togl_Initialize();
        Togl_SetToggle(kUserPlaced, c.toggles == Toggles::UserPlacedOn);
    }
    Togl_SetToggle(kSpeechToTextToggle, c.speechToText);
    // Created directly, not through MakeClient, which would add its own arguments; here the row's
    // settings come first and -record last.
    ASSERT_EQ(TrelImpl::CSearchClient::Create(m_Host.get(), nullptr, Trel::IID_ISearchClient,
                                              m_Client.putVoid()),
              kQelOk);
    Client()->SetIndexerKind(c.kind);
    if (c.settings) {
        ASSERT_EQ(m_Client->SetLogDirectory(u"/logs/here"), kQelOk);
        ASSERT_EQ(m_Client->SetLanguages(u"en,fr"), kQelOk);
        ASSERT_EQ(m_Client->SetCredentials("ann", "pw", "k3y"), kQelOk);
        ASSERT_EQ(m_Client->SetWorkgroupFlags(5, 0, -1, 0), kQelOk);
        ASSERT_EQ(m_Client->AddServiceArgument(u"-x", u"1"), kQelOk);
    }
    // A named copy keeps the buffer behind utf16() alive for the call, and serves again in the
    // comparison below.
    const QString record = m_RecordPath;
    ASSERT_EQ(
        m_Client->AddServiceArgument(u"-record", reinterpret_cast<const char16_t*>(record.utf16())),
        kQelOk);
    Initialize();
    ASSERT_EQ(Outcome(m_InitFuture.get()), kQelOk);
    // For a row that expects nothing, the whole list must be just -record and the path.
    EXPECT_EQ(Record().arguments, QStringList(c.expected) << QStringLiteral("-record") << record);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerCommandLine, ::testing::ValuesIn(CommandLineCases()),
                         CaseName());

using WorkerLaunch = WorkerFixture;

TEST_F(WorkerLaunch, InitialisationCompletesAtTheFirstConnection) {
    MakeClient(TrelImpl::kIndexerPhonetic, Script({}));
    EXPECT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::NotInitialized));
    Initialize();
    // At least, not equal: the service may already have connected between the two calls.
    EXPECT_GE(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Initializing));
    EXPECT_EQ(Outcome(m_InitFuture.get()), kQelOk);
    EXPECT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
    EXPECT_TRUE(WaitForRecord([](const ServiceRecord& r) { return r.connections == 1; }));
}

TEST_F(WorkerLaunch, AKindWithoutServiceFailsWithProcessNameEmpty) {
    for (int32_t kind : {0, 4}) {
        MakeClient(kind);
        Initialize();
        EXPECT_EQ(Outcome(m_InitFuture.get()), kQelFailed) << kind;
        EXPECT_EQ(ErrorText(m_InitFuture.get()), QByteArray("Process name empty")) << kind;
        // The failure comes before any process exists, so the state gets no further than
        // Launching.
        EXPECT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Launching)) << kind;
        StopClient();
        // Empties the shared reference so that the next kind starts with a new client.
        m_Client.reset();
    }
}

TEST_F(WorkerLaunch, AStopBeforeTheConnectionSettlesTheInitialisation) {
    MakeClient(TrelImpl::kIndexerBin, Script({}));
    Initialize();
    StopClient();
    // Either the connection won the race (0) or the stop did; the future never hangs.
    const QelResult result = Outcome(m_InitFuture.get());
    EXPECT_TRUE(result == kQelOk || result == kQelCancelled) << std::hex << result;
}

TEST_F(WorkerLaunch, ACancelledInitialisationEndsBeforeTheLaunchOrCompletesAtConnection) {
    // Made before the client, so that nothing logged during the launch is missed.
    LogCapture log;
    MakeClient(TrelImpl::kIndexerBin, Script({}));
    Initialize();
    ASSERT_EQ(m_InitFuture->Cancel(), kQelOk);
    const QelResult result = Outcome(m_InitFuture.get());
    if (result == kQelCancelled) {
        // The cancel came before the launch: nothing was started, the state stays Launching.
        EXPECT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Launching));
        EXPECT_EQ(Record().arguments, QStringList());
    } else {
        // The service was already starting: the connection still completes it with 0.
        EXPECT_EQ(result, kQelOk);
        EXPECT_EQ(m_Client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
        EXPECT_TRUE(log.Contains(QStringLiteral("Connecting but Canceled!!!!!")));
        EXPECT_EQ(log.CategoryOf(QStringLiteral("Connecting but Canceled!!!!!")),
                  QStringLiteral("trel.search.connection"));
    }
}

} // namespace
