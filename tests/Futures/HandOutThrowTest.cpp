// Every slot that hands out a host string answers a host whose object creator throws with a
// code and writes nothing: the exception never reaches the host that called the slot.

#include "FailingCreatorHost.h"
#include "FutureTestSupport.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TrelImpl::CSearchClientFindMobFuture;
using TrelImpl::CSearchClientGetPropertyFuture;
using TrelImpl::CSearchClientSendXMLFuture;

// Makes a completed future on `host` and calls one of its hand-out slots into `out`.
using HandOut = std::function<QelResult(IQelUnknown* host, IQelHostString** out)>;

// Storing the reply must give kQelOk even on a host whose creator throws. The throw is thus left
// for the slot under test and cannot happen during this preparation.
template <class T, class I> QelRef<T> Completed(IQelUnknown* host, const QByteArray& reply) {
    QelRef<T> future = CreateFutureAs<T, I>(T::Create, host, I::kUID);
    EXPECT_EQ(GiveReply(future, reply), kQelOk);
    Complete(future);
    return future;
}

// Each row prepares its own future on the given host and returns the code of the one call that
// needs a host string. A new slot that hands out a string belongs in this table.
TEST(HandOut, AHostCreatorThatThrowsIsAnsweredWithACode) {
    const struct {
        const char* name;
        HandOut call;
    } cases[] = {
        {"ISearchClientFindMobFuture::GetResult",
         [](IQelUnknown* host, IQelHostString** out) {
             // The mob's values refer to the columns by cid, so cid 1 is the binpath and cid 2 the
             // name. One mob is enough to make index 0 valid.
             auto future = Completed<CSearchClientFindMobFuture, Trel::ISearchClientFindMobFuture>(
                 host, ReplyDocument("ActionCompleted",
                                     "<Col id=\"1\" Type=\"binpath\"/><Col id=\"2\" Type=\"name\"/>"
                                     "<Mob><V cid=\"1\">Coast/Sun</V><V cid=\"2\">Sun</V></Mob>"));
             uint16_t kind = 0;
             return future->GetResult(0, &kind, out);
         }},
        {"ISearchClientFindMobFuture::GetQuery",
         [](IQelUnknown* host, IQelHostString** out) {
             // The query is set directly and read back, so this future needs neither a reply nor
             // Complete.
             auto future =
                 CreateFutureAs<CSearchClientFindMobFuture, Trel::ISearchClientFindMobFuture>(
                     CSearchClientFindMobFuture::Create, host,
                     Trel::IID_ISearchClientFindMobFuture);
             future->SetQuery("sun");
             return future->GetQuery(out);
         }},
        {"ISearchClientGetPropertyFuture::GetValue",
         [](IQelUnknown* host, IQelHostString** out) {
             // One value has to be stored: without any, GetValue succeeds with nothing written and
             // the creator would not be reached.
             auto future =
                 Completed<CSearchClientGetPropertyFuture, Trel::ISearchClientGetPropertyFuture>(
                     host, ReplyDocument("ActionCompleted", "<V>blue</V>"));
             return future->GetValue(out, 0);
         }},
        {"ISearchClientGetPropertyFuture::GetPropertyName",
         [](IQelUnknown* host, IQelHostString** out) {
             // As with the query, the name is set directly and the future stays pending.
             auto future = CreateFutureAs<CSearchClientGetPropertyFuture,
                                          Trel::ISearchClientGetPropertyFuture>(
                 CSearchClientGetPropertyFuture::Create, host,
                 Trel::IID_ISearchClientGetPropertyFuture);
             future->SetPropertyName("Colour");
             return future->GetPropertyName(out);
         }},
        // This future makes its host string as the reply comes in.
        {"SendXML future: SetReplyXML",
         [](IQelUnknown* host, IQelHostString**) {
             // The out parameter is unused because the string is made inside SetReplyXML. The code
             // returned is the answer to the reply, and text in the loop below simply stays null.
             auto future =
                 CreateFutureAs<CSearchClientSendXMLFuture, Trel::ISearchClientSendXMLFuture>(
                     CSearchClientSendXMLFuture::Create, host,
                     Trel::IID_ISearchClientSendXMLFuture);
             return GiveReply(future, ReplyDocument("ActionCompleted", "<V>whole</V>"));
         }},
    };
    // All rows share this host, whose mode is chosen once here, so a throw in one row must not
    // keep the next from running.
    QelRef<FailingCreatorHost> host = FailingCreatorHost::New(FailingCreatorHost::Mode::Throws);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QelRef<IQelHostString> text;
        // Starts as kQelOk so that an escaping exception, which skips the assignment, also fails
        // the check of the code.
        QelResult result = kQelOk;
        // The macro catches whatever escapes, so one bad slot is reported and the remaining rows
        // still run.
        EXPECT_NO_THROW(result = c.call(host.get(), text.put()));
        EXPECT_EQ(result, kQelUnexpected);
        EXPECT_FALSE(text);
    }
}

} // namespace
