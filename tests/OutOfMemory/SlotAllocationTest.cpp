// Every slot that can allocate answers an allocation failure with a result code: each case's
// call is repeated with its Nth allocation failing, for N = 1, 2, ... until it runs through, and
// no exception may leave the slot. The objects a case calls are made before the failure is
// armed and released after it, so only the slot's own work meets it.

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/IQelClassFactory.h"
#include "tests/Futures/FutureTestSupport.h"
#include "tests/OutOfMemory/FailingAllocator.h"
#include "tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Call = std::function<QelResult()>;

// A case makes what it calls (unarmed) and hands back the call.
struct Case {
    const char* name;
    std::function<Call(IQelUnknown* host)> make;
};

constexpr long kMostAllocations = 400;
constexpr int kSettleMs = 10000;
constexpr int32_t kKindWithoutService = 1; // no service sits beside this program

const QByteArray kFoundRows = ReplyDocument(
    "ActionCompleted", "<Col id=\"1\" Type=\"binpath\"/><Col id=\"2\" Type=\"name\"/>"
                       "<Mob><V cid=\"1\">Coast/Sunrise</V><V cid=\"2\">Sunrise</V></Mob>");

QelRef<Trel::ISearchClient> NewClient(IQelUnknown* host, int32_t kind = 1) {
    QelRef<Trel::ISearchClientFactory> factory = CreateFuture<Trel::ISearchClientFactory>(
        TrelImpl::CSearchClientFactory::Create, host, Trel::IID_ISearchClientFactory);
    QelRef<Trel::ISearchClient> client;
    EXPECT_EQ(factory->CreateSearchClient(kind, client.put()), kQelOk);
    return client;
}

// A request slot of a client that was never initialised: it builds and queues its document,
// and the future it hands out is failed at once.
Call Request(IQelUnknown* host,
             std::function<QelResult(Trel::ISearchClient*, Trel::ISearchFuture**)> request) {
    QelRef<Trel::ISearchClient> client = NewClient(host);
    return [client, request]() {
        QelRef<Trel::ISearchFuture> future;
        return request(client.get(), future.put());
    };
}

template <class T, class I> QelRef<T> Typed(QelCreateInstanceFn creator, IQelUnknown* host) {
    return CreateFutureAs<T, I>(creator, host, I::kUID);
}

template <class T, class I>
Call AfterReply(IQelUnknown* host, QelCreateInstanceFn creator, const QByteArray& reply,
                std::function<QelResult(I*)> read) {
    QelRef<T> future = Typed<T, I>(creator, host);
    EXPECT_EQ(GiveReply(future, reply), kQelOk);
    Complete(future);
    return [future, read]() { return read(future.get()); };
}

template <class T, class I>
Call GiveReplyCall(IQelUnknown* host, QelCreateInstanceFn creator, const QByteArray& reply) {
    QelRef<T> future = Typed<T, I>(creator, host);
    return [future, reply]() { return GiveReply(future, reply); };
}

std::vector<Case> Cases() {
    using namespace TrelImpl;
    using Future = Trel::ISearchFuture;
    using Client = Trel::ISearchClient;
    return {
        {"ISearchClientFactory::CreateSearchClient",
         [](IQelUnknown* host) -> Call {
             auto factory = CreateFuture<Trel::ISearchClientFactory>(
                 CSearchClientFactory::Create, host, Trel::IID_ISearchClientFactory);
             return [factory]() {
                 QelRef<Client> client;
                 return factory->CreateSearchClient(1, client.put());
             };
         }},
        {"ISearchClient::Initialize",
         [](IQelUnknown* host) -> Call {
             auto client = NewClient(host, kKindWithoutService);
             return [client]() {
                 QelRef<Future> future;
                 return client->Initialize(future.put());
             };
         }},
        {"ISearchClient::Shutdown",
         [](IQelUnknown* host) -> Call {
             auto client = NewClient(host, kKindWithoutService);
             QelRef<Future> init;
             EXPECT_EQ(client->Initialize(init.put()), kQelOk);
             return [client]() {
                 QelRef<Future> future;
                 return client->Shutdown(future.put());
             };
         }},
        {"ISearchClient::SetProjectRoots",
         [](IQelUnknown* host) {
             return Request(host, [](Client* c, Future** out) {
                 return c->SetProjectRoots(u"/p", u"/p/.db", u"uid", out);
             });
         }},
        {"ISearchClient::SendXML",
         [](IQelUnknown* host) {
             return Request(host, [](Client* c, Future** out) {
                 const char xml[] = "<ZentSearchMessage MessageID=\"5\" Action=\"Query\"/>";
                 return c->SendXML(xml, sizeof xml - 1, out);
             });
         }},
        {"FindMob future: SetReplyXML",
         [](IQelUnknown* host) {
             return GiveReplyCall<CSearchClientFindMobFuture, Trel::ISearchClientFindMobFuture>(
                 host, CSearchClientFindMobFuture::Create, kFoundRows);
         }},
    };
}

TEST(SlotAllocation, AFailedAllocationIsAnsweredWithACodeAndLeavesNothingBehind) {
    QelRef<IQelUnknown> host = NewHost();
    const uint32_t objectsBefore = GetObjectCount();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        bool ranThrough = false;
        long failures = 0;
        for (long allowed = 0; allowed < kMostAllocations && !ranThrough; ++allowed) {
            Call call = c.make(host.get());
            QelResult result = kQelOk;
            bool escaped = false;
            TrelTest::FailAllocationAfter(allowed);
            try {
                result = call();
            } catch (...) {
                escaped = true;
            }
            const bool failed = TrelTest::DisarmAllocationFailure();
            ASSERT_FALSE(escaped) << "an exception left the slot at allocation " << allowed + 1;
            // A worker that was started ends, and whatever was half made is gone.
            call = nullptr;
            ASSERT_TRUE(
                TrelTest::WaitUntil([&]() { return GetObjectCount() == objectsBefore; }, kSettleMs))
                << "allocation " << allowed + 1 << " failed and left " << GetObjectCount()
                << " objects alive";
            if (!failed) {
                EXPECT_TRUE(QelSucceeded(result));
                ranThrough = true;
                continue;
            }
            ++failures;
            if (result != kQelOutOfMemory) {
                // A slot may absorb the failure (a completor keeps what it had), but then it
                // must still succeed.
                EXPECT_TRUE(QelSucceeded(result))
                    << "allocation " << allowed + 1 << " failed and the slot answered 0x"
                    << std::hex << static_cast<uint32_t>(result);
            }
        }
        EXPECT_TRUE(ranThrough) << "more than " << kMostAllocations << " allocations";
        // Each case allocates in the plug-in's code, or it shows nothing.
        EXPECT_GT(failures, 0);
    }
}

} // namespace
