// The search client's settings, lifecycle and requests, against the stand-in service in its
// scripted mode: the service's record shows exactly what the client sent.

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"
#include "Implementation/Orm/TrelSearch/Client/SearchClientState.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Platform/Togl.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "tests/Support/ClientServiceFixture.h"
#include "tests/Support/ToggleOn.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using TrelTest::ErrorText;
using TrelTest::kSpeechToTextToggle;

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Builds the exact bytes a request should have. A null payload closes the root at once, while an
// empty string would give separate start and end tags, so the two are not interchangeable. A null
// indexer leaves the attribute out altogether. The payload is inserted as it stands, so callers
// pass it already escaped and in UTF-8.
QByteArray Envelope(uint32_t id, const char* action, const char* indexer, const char* payload) {
    QByteArray root =
        "<ZentSearchMessage MessageID=\"" + QByteArray::number(id) + "\" Action=\"" + action + "\"";
    if (indexer) {
        root += " IndexerName=\"" + QByteArray(indexer) + "\"";
    }
    if (!payload) {
        return kDeclaration + root + "/>";
    }
    return kDeclaration + root + ">" + payload + "</ZentSearchMessage>";
}

QelResult MakeStringList(IQelUnknown* host, QelRef<Trel::ISearchStringList>& list) {
    return TrelImpl::CSearchStringList::Create(host, nullptr, Trel::IID_ISearchStringList,
                                               list.putVoid());
}

// Every request that no rule names gets a bare completed reply.
class SearchClientTest : public TrelTest::ClientServiceFixture {
protected:
    // A client of `kind` pointed at a scripted service that records what it receives.
    Client& MakeScriptedClient(int32_t kind) { return MakeClient(kind, TrelTest::Script({})); }

    // The documents the service received, once `count` of them have arrived.
    QList<QByteArray> Documents(const Client& client, int count) {
        TrelTest::ServiceRecord record;
        EXPECT_TRUE(WaitForRecord(client,
                                  [&](const TrelTest::ServiceRecord& r) {
                                      // Copied on each look at the record, so that after a timeout
                                      // the frames that did arrive are still there for the failure
                                      // message and the result. The list can be longer or shorter
                                      // than `count`; callers that index into it check the size
                                      // first or use value().
                                      record = r;
                                      return r.frames.size() >= count;
                                  }))
            << "frames received: " << record.frames.size();
        QList<QByteArray> documents;
        for (const TrelTest::RecordedFrame& frame : record.frames) {
            documents.append(frame.document);
        }
        return documents;
    }

    QStringList ServiceArguments(const Client& client) {
        TrelTest::ServiceRecord record;
        // An empty argument list is taken to mean that the service has not yet written its record,
        // so the wait goes on until at least one argument is there.
        EXPECT_TRUE(WaitForRecord(client, [&](const TrelTest::ServiceRecord& r) {
            record = r;
            return !r.arguments.isEmpty();
        }));
        return record.arguments;
    }

    // Waits for the future's outcome and compares it with the expected result; on a mismatch the
    // future's own error text is printed.
    static void Complete(Trel::ISearchFuture* future, QelResult expected = kQelOk) {
        EXPECT_EQ(TrelTest::Outcome(future), expected) << ErrorText(future).constData();
    }
};

// --- settings and lifecycle ---

TEST_F(SearchClientTest, SettingsAreRefusedOnceInitializedAndStateIsTestedFirst) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    EXPECT_EQ(client->GetState(), TrelImpl::NotInitialized);
    EXPECT_EQ(client->SetLogDirectory(nullptr), kQelInvalidArgument);
    EXPECT_EQ(client->SetLanguages(nullptr), kQelInvalidArgument);
    QelRef<Trel::ISearchFuture> init;
    ASSERT_EQ(client->Initialize(init.put()), kQelOk);
    // Checked before the future is waited on: the settings close when Initialize is called, not
    // when the connection stands.
    EXPECT_NE(client->GetState(), TrelImpl::NotInitialized);

    // The same null was an invalid argument a few lines above. Getting the state error now proves
    // that the state is tested before the argument.
    EXPECT_EQ(client->SetLogDirectory(nullptr), kQelAlreadyInitialized);
    EXPECT_EQ(client->SetLogDirectory(u"/tmp"), kQelAlreadyInitialized);
    EXPECT_EQ(client->SetLanguages(u"en"), kQelAlreadyInitialized);
    EXPECT_EQ(client->SetWorkgroupFlags(1, 1, 1, 1), kQelAlreadyInitialized);
    QelRef<Trel::ISearchFuture> second;
    EXPECT_EQ(client->Initialize(second.put()), kQelAlreadyInitialized);
    // A refused Initialize must leave the caller without a future, or the host could wait on a
    // start that never happens.
    EXPECT_FALSE(second);
    // Accepted in every state, but too late to reach the running service.
    EXPECT_EQ(client->SetCredentials("u", "p", "k"), kQelOk);
    EXPECT_EQ(client->AddServiceArgument(u"-late", nullptr), kQelOk);
    ASSERT_EQ(init->WaitFor(TrelTest::kDeadlineMs), kQelOk);
    EXPECT_FALSE(ServiceArguments(c).contains(QStringLiteral("-late")));
}

// The slots are called once before the connection and once after it, because a state test placed
// in front of them would change the result on one of the two sides.
TEST_F(SearchClientTest, ReservedSlotsAreNotImplementedInEveryState) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    EXPECT_EQ(client->Reserved10(), kQelNotImplemented);
    EXPECT_EQ(client->Reserved13(), kQelNotImplemented);
    EXPECT_EQ(client->Reserved14(), kQelNotImplemented);
    Connect(c);
    EXPECT_EQ(client->Reserved10(), kQelNotImplemented);
    EXPECT_EQ(client->Reserved13(), kQelNotImplemented);
    EXPECT_EQ(client->Reserved14(), kQelNotImplemented);
}

TEST_F(SearchClientTest, WorkgroupFlagsAreStoredAsNonZero) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    ASSERT_EQ(client->SetWorkgroupFlags(5, 0, -1, 0), kQelOk);
    // Each variable starts as the opposite of what is expected, so a flag that the getter fails to
    // write is caught. The inputs 5 and -1 must both read back as true, which a comparison with 1
    // would get wrong.
    bool installed = false, clientFlag = true, disconnected = false, remote = true;
    c.Impl()->GetWorkgroupFlags(&installed, &clientFlag, &disconnected, &remote);
    EXPECT_TRUE(installed);
    EXPECT_FALSE(clientFlag);
    EXPECT_TRUE(disconnected);
    EXPECT_FALSE(remote);
}

TEST_F(SearchClientTest, ServiceArgumentsAndSettingsReachTheCommandLine) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    // The name is required but the value is not: a null value in the next call means an argument
    // that stands alone.
    EXPECT_EQ(client->AddServiceArgument(nullptr, u"x"), kQelInvalidArgument);
    ASSERT_EQ(client->AddServiceArgument(u"-alone", nullptr), kQelOk);
    ASSERT_EQ(client->AddServiceArgument(u"-pair", u"value"), kQelOk);
    ASSERT_EQ(client->SetLogDirectory(u"/var/log/trel"), kQelOk);
    ASSERT_EQ(client->SetLanguages(u"en,fr"), kQelOk);
    Connect(c);
    const QStringList args = ServiceArguments(c);
    // Positions are checked relative to the flag, since other arguments may come before it. With
    // the flag at index i, its directory is at i+1, the languages flag at i+2 and the language
    // list at i+3. value() gives an empty string past the end, so a short list fails the
    // comparison and does not crash.
    const int logdir = args.indexOf(QStringLiteral("-logdir"));
    ASSERT_GE(logdir, 0);
    EXPECT_EQ(args.value(logdir + 1), QStringLiteral("/var/log/trel"));
    EXPECT_EQ(args.value(logdir + 2), QStringLiteral("-languages"));
    EXPECT_EQ(args.value(logdir + 3), QStringLiteral("en,fr"));
    const int alone = args.indexOf(QStringLiteral("-alone"));
    ASSERT_GE(alone, 0);
    // The next entry is already the following argument, which shows that the null value added no
    // empty string to the command line.
    EXPECT_EQ(args.value(alone + 1), QStringLiteral("-pair"));
    EXPECT_EQ(args.value(alone + 2), QStringLiteral("value"));
}

TEST_F(SearchClientTest, CredentialsReachTheServiceOnlyWithTheSpeechToTextToggle) {
    // Each case talks to its own kind of service, so the two never share a server name.
    struct Case {
        bool toggle;
        int32_t kind;
    };
    for (const Case& each :
         {Case{false, TrelImpl::kIndexerBin}, Case{true, TrelImpl::kIndexerPhonetic}}) {
        SCOPED_TRACE(each.toggle ? "toggle on" : "toggle off");
        const bool expectUser = each.toggle;
        // Set before the client is made and connected, because the command line read below is
        // fixed once the service has started.
        Togl_SetToggle(kSpeechToTextToggle, each.toggle);
        Client& c = MakeScriptedClient(each.kind);
        const QelRef<Trel::ISearchClient>& client = c.client;
        // Refused with the toggle on and off alike: the argument check does not depend on whether
        // the credentials will be used.
        EXPECT_EQ(client->SetCredentials(nullptr, "p", "k"), kQelInvalidArgument);
        ASSERT_EQ(client->SetCredentials("someone", "secret", "key"), kQelOk);
        Connect(c);
        const QStringList args = ServiceArguments(c);
        EXPECT_EQ(args.contains(QStringLiteral("-user")), expectUser);
        EXPECT_EQ(args.contains(QStringLiteral("-pass")), expectUser);
        EXPECT_EQ(args.contains(QStringLiteral("-key")), expectUser);
        // The user name is looked for as well as its flag, so a value passed without its flag
        // would also be noticed.
        EXPECT_EQ(args.contains(QStringLiteral("someone")), expectUser);
        // Each round stops its own service before the next one changes the toggle and connects.
        QelRef<Trel::ISearchFuture> stop;
        ASSERT_EQ(client->Shutdown(stop.put()), kQelOk);
        Complete(stop.get());
    }
    // The toggle outlives the client, so it is turned off again for whatever runs next in this
    // process.
    Togl_SetToggle(kSpeechToTextToggle, false);
}

TEST_F(SearchClientTest, ShutdownRefusalsAndSecondInitialize) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    QelRef<Trel::ISearchFuture> stop;
    // There is nothing to stop before Initialize, and the call itself reports that; no future is
    // needed to learn it.
    EXPECT_EQ(client->Shutdown(stop.put()), kQelFailed);
    Connect(c);
    // The missing output is found before anything is changed: the state is still Connected
    // afterwards, and the proper Shutdown that follows succeeds.
    EXPECT_EQ(client->Shutdown(nullptr), kQelInvalidArgument);
    EXPECT_EQ(client->GetState(), TrelImpl::Connected);
    ASSERT_EQ(client->Shutdown(stop.put()), kQelOk);
    // The state changes within the call, before the stop has completed, so a second Shutdown is
    // refused from this moment on.
    EXPECT_EQ(client->GetState(), TrelImpl::ShuttingDown);
    QelRef<Trel::ISearchFuture> again;
    EXPECT_EQ(client->Shutdown(again.put()), kQelFailed);
    Complete(stop.get());
    // A finished shutdown does not return the client to its initial state. It stays in
    // ShuttingDown and cannot be started again; a host that wants to reconnect needs a new client.
    EXPECT_EQ(client->Initialize(again.put()), kQelAlreadyInitialized);
    EXPECT_EQ(client->GetState(), TrelImpl::ShuttingDown);
}

TEST_F(SearchClientTest, NextRequestIdSharesTheFuturesCounter) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    // No starting value is assumed. If the first id is 10, the second call gives 11, the request
    // takes 12 and the last call gives 13. The client is not initialised, so the request fails at
    // once, yet it still uses up its id.
    const uint32_t first = client->GetNextRequestId();
    EXPECT_EQ(client->GetNextRequestId(), first + 1);
    QelRef<Trel::ISearchFuture> future;
    ASSERT_EQ(client->GetIndexStats(false, future.put()), kQelOk);
    EXPECT_EQ(future->GetRequestId(), first + 2);
    EXPECT_EQ(client->GetNextRequestId(), first + 3);
}

// --- requests that cannot be written complete at once ---

TEST_F(SearchClientTest, RequestsBeforeInitializeAndAfterShutdownFailAtOnce) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    QelRef<Trel::ISearchFuture> early;
    // The call succeeds although the request cannot be sent; the failure is reported through the
    // future. CheckCompletion does not wait, so kQelOk here means that the future was already
    // complete when it was handed out.
    ASSERT_EQ(client->FindMob("abc", 1, early.put()), kQelOk);
    EXPECT_EQ(early->CheckCompletion(), kQelOk);
    EXPECT_EQ(early->GetResultCode(), kQelFailed);
    EXPECT_FALSE(ErrorText(early.get()).isEmpty());
    // A text that merely says there is no error information would pass the test for emptiness, so
    // it is ruled out separately.
    EXPECT_NE(ErrorText(early.get()), QByteArray("<no error info>"));
    // SendAction keeps its own state test.
    EXPECT_EQ(client->SendAction("Ping", early.put()), kQelFailed);
    // Like SendAction, this reports the failure as the call's own result, where FindMob returned
    // kQelOk and a failed future.
    EXPECT_EQ(client->SendCancel(early.put()), kQelFailed);

    Connect(c);
    QelRef<Trel::ISearchFuture> stop;
    ASSERT_EQ(client->Shutdown(stop.put()), kQelOk);
    QelRef<Trel::ISearchFuture> late;
    // Made while the stop may still be in progress. A wait of zero milliseconds succeeds only if
    // the future is already complete, so requests are cut off by the call to Shutdown and not by
    // its completion. The GetProperty below repeats this once the stop is done.
    ASSERT_EQ(client->GetIndexStats(true, late.put()), kQelOk);
    EXPECT_EQ(late->WaitFor(0), kQelOk);
    EXPECT_EQ(late->GetResultCode(), kQelFailed);
    Complete(stop.get());
    ASSERT_EQ(client->GetProperty("x", late.put()), kQelOk);
    EXPECT_EQ(late->WaitFor(0), kQelOk);
    EXPECT_EQ(late->GetResultCode(), kQelFailed);
}

TEST_F(SearchClientTest, ArgumentChecksCreateNothing) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    // Two counts are taken, without and with the string list, so that an object leaked by a
    // refused call can be told from the list itself.
    const uint32_t objects = GetObjectCount();
    QelRef<Trel::ISearchFuture> f;
    QelRef<Trel::ISearchStringList> list;
    ASSERT_EQ(MakeStringList(m_Host.get(), list), kQelOk);
    const uint32_t withList = GetObjectCount();
    struct Case {
        const char* name;
        QelResult result;
    };
    // The calls run here, in the order listed, while the array is filled; the loop below only
    // compares results. Scope 4 is refused because it has neither bit 1 (bins) nor bit 2
    // (scripts). ProjRoot is refused as a plain property, although SetProjectRoots sends it under
    // that name. The SendXML lengths count the characters without the terminator, so the refusals
    // come from the content and not from a cut text.
    const Case cases[] = {
        {"SetProjectRoots null root", client->SetProjectRoots(nullptr, u"d", u"u", f.put())},
        {"SetProjectRoots null out", client->SetProjectRoots(u"r", u"d", u"u", nullptr)},
        {"SetHostBins null bins", client->SetHostBins(nullptr, u"h", f.put())},
        {"SetHostBins null host", client->SetHostBins(list.get(), nullptr, f.put())},
        {"SetProperty ProjRoot", client->SetProperty("ProjRoot", "x", f.put())},
        {"SetProperty null value", client->SetProperty("a", nullptr, f.put())},
        {"GetProperty null name", client->GetProperty(nullptr, f.put())},
        {"FindMob null query", client->FindMob(nullptr, 1, f.put())},
        {"FindMob scope 4", client->FindMob("abc", 4, f.put())},
        {"GetIndexStats null out", client->GetIndexStats(false, nullptr)},
        {"SendXML null xml", client->SendXML(nullptr, 0, f.put())},
        {"SendXML no root", client->SendXML("<Other MessageID=\"4\"/>", 22, f.put())},
        {"SendXML no MessageID", client->SendXML("<ZentSearchMessage Action=\"A\"/>", 31, f.put())},
        {"SendXML empty MessageID",
         client->SendXML("<ZentSearchMessage MessageID=\"\"/>", 33, f.put())},
    };
    for (const Case& check : cases) {
        EXPECT_EQ(check.result, kQelInvalidArgument) << check.name;
    }
    // All the calls with an output shared this reference, so one future handed out by mistake
    // would show here or in the object count.
    EXPECT_FALSE(f);
    EXPECT_EQ(GetObjectCount(), withList);
    list.reset();
    EXPECT_EQ(GetObjectCount(), objects);
}

// --- the documents every request sends ---

TEST_F(SearchClientTest, EveryRequestSendsItsDocument) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    Connect(c);
    QelRef<Trel::ISearchStringList> empty, two;
    ASSERT_EQ(MakeStringList(m_Host.get(), empty), kQelOk);
    ASSERT_EQ(MakeStringList(m_Host.get(), two), kQelOk);
    ASSERT_EQ(two->AddString(u"Bin A"), kQelOk);
    ASSERT_EQ(two->AddString(u"Bin \u00e9"), kQelOk);

    struct Sent {
        QelRef<Trel::ISearchFuture> future;
        QByteArray expected;
    };
    std::vector<Sent> sent;
    // The result is computed before the body runs, and `future` is a reference, so the body sees
    // the future that this very call produced and can read its id. ASSERT_EQ leaves just the
    // lambda: a refused request is reported, adds no entry, and the remaining requests still go
    // out.
    auto send = [&](QelResult result, QelRef<Trel::ISearchFuture>& future, const char* action,
                    const char* payload) {
        ASSERT_EQ(result, kQelOk) << action;
        // The entry keeps its own reference to the future, because `f` is reused by the next
        // request.
        sent.push_back(
            {future, Envelope(future->GetRequestId(), action, "ZentBinIndexer", payload)});
    };
    QelRef<Trel::ISearchFuture> f;
    send(client->FindMob("abc", 1, f.put()), f, "Query",
         "<Mob>abc</Mob><Col></Col><SearchBins>1</SearchBins>");
    // Scope 3 is 1 + 2, so both search elements appear, bins first. The ampersand must arrive
    // escaped.
    send(client->FindMob("a&b", 3, f.put()), f, "Query",
         "<Mob>a&amp;b</Mob><Col></Col><SearchBins>1</SearchBins>"
         "<SearchScripts>1</SearchScripts>");
    // Scope 10 has bit 2 set and bit 1 clear, so scripts are searched and bins are not. Bit 8 is
    // tolerated and leaves no trace in the document.
    send(client->FindMob("s", 2 | 8, f.put()), f, "Query",
         "<Mob>s</Mob><Col></Col><SearchScripts>1</SearchScripts>");
    send(client->GetIndexStats(true, f.put()), f, "GetStatsUpdate", nullptr);
    send(client->GetIndexStats(false, f.put()), f, "GetStats", nullptr);
    send(client->SetProperty("LanguageID", "fr", f.put()), f, "SetProperty",
         "<Property>LanguageID</Property><V>fr</V>");
    // Property names go out in the host's own spelling; the different case is neither corrected
    // nor refused.
    send(client->SetProperty("languageid", "de", f.put()), f, "SetProperty",
         "<Property>languageid</Property><V>de</V>");
    send(client->GetProperty("Name", f.put()), f, "GetProperty", "<Property>Name</Property>");
    // The three settings travel in one document as name and value pairs. The empty third value is
    // still sent, as an element without text.
    send(client->SetProjectRoots(u"/p", u"/d", u"", f.put()), f, "SetProperty",
         "<Property>ProjRoot</Property><V>/p</V><Property>DBRoot</Property><V>/d</V>"
         "<Property>ProjUID</Property><V></V>");
    // An empty list is a valid request and sends the host alone, unlike a null list, which is an
    // invalid argument.
    send(client->SetHostBins(empty.get(), u"host1", f.put()), f, "SetHostBins",
         "<Host>host1</Host>");
    // The bins follow the host in the order they were added, and U+00E9 becomes the two UTF-8
    // bytes C3 A9.
    send(client->SetHostBins(two.get(), u"host2", f.put()), f, "SetHostBins",
         "<Host>host2</Host><Bin>Bin A</Bin><Bin>Bin \xc3\xa9</Bin>");
    send(client->SendAction("Ping", f.put()), f, "Ping", nullptr);
    // A null action is accepted and sent as an empty attribute; the attribute is not dropped.
    send(client->SendAction(nullptr, f.put()), f, "", nullptr);
    send(client->SendCancel(f.put()), f, "Cancel", nullptr);

    const QList<QByteArray> documents = Documents(c, static_cast<int>(sent.size()) + 0);
    // Stops the test before at() below could reach past the end of a short list.
    ASSERT_GE(documents.size(), static_cast<int>(sent.size()));
    // Requests keep their order; nothing else is sent on a client with no remembered settings.
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(documents.at(static_cast<int>(i)), sent[i].expected) << "request " << i;
        Complete(sent[i].future.get());
        // Ids must grow strictly in the order of sending, though gaps between them are allowed.
        if (i > 0) {
            EXPECT_GT(sent[i].future->GetRequestId(), sent[i - 1].future->GetRequestId());
        }
    }
}

TEST_F(SearchClientTest, SearchServiceRequestsCarryNoIndexerName) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerSearch);
    const QelRef<Trel::ISearchClient>& client = c.client;
    Connect(c);
    QelRef<Trel::ISearchFuture> f;
    ASSERT_EQ(client->GetIndexStats(false, f.put()), kQelOk);
    Complete(f.get());
    // value(0) gives an empty array if nothing arrived, so the test then fails on the comparison
    // and does not crash.
    EXPECT_EQ(Documents(c, 1).value(0), Envelope(f->GetRequestId(), "GetStats", nullptr, nullptr));
}

TEST_F(SearchClientTest, SendXMLGoesOutUnchangedUnderItsOwnId) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerPhonetic);
    const QelRef<Trel::ISearchClient>& client = c.client;
    Connect(c);
    const QByteArray xml =
        "<ZentSearchMessage MessageID=\"42\" Action=\"GetStats\"/>trailing bytes";
    // The length ends just before the trailing bytes, although the buffer goes on, so a client
    // that read up to the terminator would send too much.
    const uint32_t length = static_cast<uint32_t>(xml.indexOf("trailing"));
    QelRef<Trel::ISearchFuture> f;
    ASSERT_EQ(client->SendXML(xml.constData(), length, f.put()), kQelOk);
    // The id comes from the document's MessageID and not from the client's counter; the reply can
    // then be matched to this future.
    EXPECT_EQ(f->GetRequestId(), 42u);
    Complete(f.get());
    // Compared whole: no XML declaration and no indexer name may be added to a document the host
    // wrote itself.
    EXPECT_EQ(Documents(c, 1).value(0), xml.left(static_cast<int>(length)));
}

TEST_F(SearchClientTest, ResendPropsSendsWhatIsRemembered) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    // Remembered before Initialize (the requests themselves fail at once), sent at connection.
    QelRef<Trel::ISearchFuture> f;
    ASSERT_EQ(client->SetProjectRoots(u"/proj", u"/db", u"", f.put()), kQelOk);
    ASSERT_EQ(client->SetProperty("LanguageID", "fr", f.put()), kQelOk);
    ASSERT_EQ(client->SetProperty("languageid", "de", f.put()), kQelOk);
    Connect(c);
    const QList<QByteArray> documents = Documents(c, 2);
    ASSERT_GE(documents.size(), 2);
    // Searched by content, because the test holds no future that carries the id of a re-sent
    // document.
    EXPECT_TRUE(documents[0].contains(
        "<Property>ProjRoot</Property><V>/proj</V><Property>DBRoot</Property><V>/db</V>"
        "<Property>ProjUID</Property><V></V>"))
        << documents[0].constData();
    // The value is still "fr" although "de" was set later under the lower-case name, so that
    // spelling does not replace what is remembered for LanguageID.
    EXPECT_TRUE(documents[1].contains("<Property>LanguageID</Property><V>fr</V>"))
        << documents[1].constData();
}

// A host text the writer cannot encode (a lone UTF-16 surrogate) is refused as a bad argument:
// it is not remembered, so the worker never re-sends it, and the documents written after it on
// the same thread, the worker's own included, are whole.
TEST_F(SearchClientTest, TextsWithALoneSurrogateAreRefusedAndHarmNoLaterDocument) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    // 0xD800 is the first half of a surrogate pair, and the letter after it is not a second half,
    // so the text has no UTF-8 form.
    const char16_t bad[] = {u'/', 0xD800, u'p', 0};
    QelRef<Trel::ISearchStringList> bins;
    ASSERT_EQ(MakeStringList(m_Host.get(), bins), kQelOk);
    // The list takes the text without checking it; the refusal comes when SetHostBins has to write
    // it into a document.
    ASSERT_EQ(bins->AddString(bad), kQelOk);
    QelRef<Trel::ISearchFuture> f;
    // Good roots are remembered first. Finding them in the document sent at connection then proves
    // that the refused call did not overwrite them.
    ASSERT_EQ(client->SetProjectRoots(u"/proj", u"/db", u"", f.put()), kQelOk);
    EXPECT_EQ(client->SetProjectRoots(bad, u"/db", u"", f.put()), kQelInvalidArgument);
    // The reference held the first request's future before the refused call, so finding it empty
    // shows that no old future is left looking like the answer.
    EXPECT_FALSE(f);
    EXPECT_EQ(client->SetHostBins(bins.get(), u"host", f.put()), kQelInvalidArgument);
    EXPECT_EQ(client->SetHostBins(bins.get(), bad, f.put()), kQelInvalidArgument);
    Connect(c);
    ASSERT_EQ(client->GetIndexStats(false, f.put()), kQelOk);
    Complete(f.get());
    const QList<QByteArray> documents = Documents(c, 2);
    // Exactly two: the re-sent roots and the statistics request. A third would mean that something
    // refused had been remembered after all.
    ASSERT_EQ(documents.size(), 2);
    EXPECT_TRUE(documents[0].contains("<V>/proj</V>")) << documents[0].constData();
    EXPECT_EQ(documents[1], Envelope(f->GetRequestId(), "GetStats", "ZentBinIndexer", nullptr));
}

TEST_F(SearchClientTest, ResendPropsNeedsBothRoots) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    QelRef<Trel::ISearchFuture> f;
    // The second root is empty while the uid is filled in: one root together with a uid is not
    // enough to have the settings re-sent.
    ASSERT_EQ(client->SetProjectRoots(u"/proj", u"", u"uid", f.put()), kQelOk);
    Connect(c);
    // A marker request shows what went out before it: nothing was re-sent.
    ASSERT_EQ(client->GetIndexStats(false, f.put()), kQelOk);
    Complete(f.get());
    EXPECT_EQ(Documents(c, 1).value(0),
              Envelope(f->GetRequestId(), "GetStats", "ZentBinIndexer", nullptr));
}

TEST_F(SearchClientTest, RequestsFromSeveralThreadsAllComplete) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    Connect(c);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> completed{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&]() {
            for (int i = 0; i < kPerThread; ++i) {
                QelRef<Trel::ISearchFuture> f;
                // Each thread waits for its reply before asking again, so at most four of these
                // requests are open at a time. The parity of `i` alternates the two statistics
                // actions.
                if (client->GetIndexStats(i % 2 == 0, f.put()) == kQelOk &&
                    f->WaitFor(TrelTest::kDeadlineMs) == kQelOk && f->GetResultCode() == kQelOk) {
                    ++completed;
                }
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads) {
        // The threads use the client, the counter and other locals by reference, so they must end
        // before the total is read and before those locals go. The expected total is 4 * 50 = 200.
        thread->wait();
    }
    EXPECT_EQ(completed.load(), kThreads * kPerThread);
}

// Host threads hand requests to the worker without a lock while the worker's end of the link is
// cut under them: every request made before, during and after the shutdown completes, and the
// stop completes too.
TEST_F(SearchClientTest, RequestsRacingAShutdownAllComplete) {
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    const QelRef<Trel::ISearchClient>& client = c.client;
    Connect(c);
    constexpr int kThreads = 4;
    // Bounds the futures a thread can pile up if the stop is slow, at most 8000 over the four
    // threads.
    constexpr int kMostPerThread = 2000;
    std::atomic<int> made{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> unfinished{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&]() {
            std::vector<QelRef<Trel::ISearchFuture>> futures;
            while (!stopped.load() && futures.size() < kMostPerThread) {
                futures.emplace_back();
                // kQelOk is expected even after the shutdown has begun, since a request that can
                // no longer be sent still yields a future, one that has failed.
                EXPECT_EQ(client->GetIndexStats(false, futures.back().put()), kQelOk);
                ++made;
            }
            for (const QelRef<Trel::ISearchFuture>& future : futures) {
                // Only completion is tested, not the result code: depending on when the link was
                // cut, a request may rightly have succeeded or failed. An endless wait is the
                // error looked for here.
                if (!future || future->WaitFor(TrelTest::kDeadlineMs) != kQelOk) {
                    ++unfinished;
                }
            }
        }));
        threads.back()->start();
    }
    // Lets 16 requests be made in total before the shutdown starts, so that it meets threads
    // already at work. The total says nothing about how they are shared among the threads.
    ASSERT_TRUE(TrelTest::WaitUntil([&] { return made.load() >= 4 * kThreads; }));
    QelRef<Trel::ISearchFuture> stop;
    ASSERT_EQ(client->Shutdown(stop.put()), kQelOk);
    Complete(stop.get());
    // Set after the stop has completed, so that threads still below their limit go on making
    // requests during the shutdown and after it.
    stopped.store(true);
    for (auto& thread : threads) {
        thread->wait();
    }
    EXPECT_EQ(unfinished.load(), 0) << made.load() << " requests made";
}

TEST_F(SearchClientTest, ReleasingAConnectedClientStopsIt) {
    // Taken before the client exists, so the count must fall back to a level without the client,
    // its worker and its futures.
    const uint32_t before = GetObjectCount();
    Client& c = MakeScriptedClient(TrelImpl::kIndexerBin);
    {
        // The scope releases the test's own reference to the future, which would otherwise keep
        // the object count above the starting value.
        QelRef<Trel::ISearchFuture> init;
        ASSERT_EQ(c.client->Initialize(init.put()), kQelOk);
        Complete(init.get());
        ASSERT_EQ(c.client->GetState(), static_cast<uint32_t>(TrelImpl::Connected));
    }
    // Releases the client while it is connected and without calling Shutdown, so the release
    // itself has to stop the worker.
    c.client.reset();
    // The worker lets go of its futures as its thread ends; the count comes back.
    EXPECT_TRUE(TrelTest::WaitUntil([before] { return GetObjectCount() == before; }))
        << GetObjectCount() << " objects alive, " << before << " before";
}

} // namespace
