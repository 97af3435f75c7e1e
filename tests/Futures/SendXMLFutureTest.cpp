/*
 * Checks a future that keeps whole replies as host strings and gives them away one by one. Replies
 * go in through SetReplyXML and leave through TakeReply in the order they came, independent of
 * whether the future is complete. Other tests cover hosts that cannot make strings, and a host
 * thread taking replies while a worker thread adds more.
 */
#include "FailingCreatorHost.h"
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"

#include <QList>

#include <future>

namespace {

using TrelImpl::CSearchClientSendXMLFuture;

// The static_cast is not checked at run time; it relies on CreateSendXMLFuture making an object of
// this very class.
QelRef<CSearchClientSendXMLFuture> NewSendXMLFuture(IQelUnknown* host) {
    QelRef<Trel::ISearchClientSendXMLFuture> typed = CreateFuture<Trel::ISearchClientSendXMLFuture>(
        TrelImpl::CreateSendXMLFuture, host, Trel::IID_ISearchClientSendXMLFuture);
    return QelRef<CSearchClientSendXMLFuture>(
        static_cast<CSearchClientSendXMLFuture*>(typed.get()));
}

// Takes one reply and returns its text. The marker address shows that TakeReply writes null when
// nothing is left. TakeReply has to write the pointer in both outcomes, since Adopt would
// otherwise take ownership of the marker.
QByteArray Take(CSearchClientSendXMLFuture* future, QelResult expected = kQelOk) {
    IQelHostString* reply = reinterpret_cast<IQelHostString*>(0x10);
    EXPECT_EQ(future->TakeReply(&reply), expected);
    QelRef<IQelHostString> taken = QelRef<IQelHostString>::Adopt(reply);
    if (expected == kQelNoReplyLeft) {
        EXPECT_EQ(reply, nullptr);
    }
    return TextOf(taken);
}

} // namespace

TEST(SendXMLFuture, HandsOutWholeRepliesOldestFirst) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientSendXMLFuture> future = NewSendXMLFuture(host.get());
    Take(future.get(), kQelNoReplyLeft);

    const QByteArray first = ReplyDocument("ActionPartialResult", "<Part>1</Part>");
    const QByteArray second = ReplyDocument("ActionCompleted", "<Part>2</Part>");
    EXPECT_EQ(GiveReply(future, first), kQelOk);
    // A partial reply is stored like a completed one but leaves the result code at
    // kQelNotComplete.
    EXPECT_EQ(future->GetResultCode(), kQelNotComplete);
    EXPECT_EQ(GiveReply(future, second), kQelOk);
    // Taken before Complete is called: a reply can be handed out as soon as it is stored.
    EXPECT_EQ(Take(future.get()), first);
    Complete(future);
    EXPECT_EQ(future->GetResultCode(), kQelOk);
    EXPECT_EQ(Take(future.get()), second);
    Take(future.get(), kQelNoReplyLeft);
    EXPECT_EQ(future->TakeReply(nullptr), kQelInvalidArgument);
}

// The whole document is stored as given, by its length, envelope and all.
TEST(SendXMLFuture, StoresExactlyTheGivenBytes) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientSendXMLFuture> future = NewSendXMLFuture(host.get());
    const QByteArray document = ReplyDocument("ActionCompleted", "<Note>ünï</Note>");
    // Twenty bytes end inside the document, so this is not well-formed XML, yet it is accepted and
    // kept as it is.
    EXPECT_EQ(future->SetReplyXML(document.constData(), 20), kQelOk);
    EXPECT_EQ(Take(future.get()), document.left(20));
}

// Without a usable creator the reply is refused and the future stays kQelNotComplete even after
// Complete. If the creator works but makes no string, the reply still counts and the result is
// kQelOk, so the creator's kQelOutOfMemory is not passed on. In all three rows there is nothing to
// take.
TEST(SendXMLFuture, AHostWithoutStringsLosesOnlyTheCopy) {
    const struct {
        const char* name;
        FailingCreatorHost::Mode mode;
        QelResult expected;
        QelResult resultCode;
    } cases[] = {
        {"no creator", FailingCreatorHost::Mode::NoCreator, kQelNullPointer, kQelNotComplete},
        {"creator without pointer", FailingCreatorHost::Mode::NullCreator, kQelNullPointer,
         kQelNotComplete},
        {"no string made", FailingCreatorHost::Mode::CreateFails, kQelOk, kQelOk},
    };
    const QByteArray document = ReplyDocument("ActionCompleted", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QelRef<FailingCreatorHost> host = FailingCreatorHost::New(c.mode, kQelOutOfMemory);
        QelRef<CSearchClientSendXMLFuture> future = NewSendXMLFuture(host.get());
        EXPECT_EQ(GiveReply(future, document), c.expected);
        Complete(future);
        EXPECT_EQ(future->GetResultCode(), c.resultCode);
        Take(future.get(), kQelNoReplyLeft);
    }
}

// The host takes replies while later ones arrive; none is lost or reordered.
TEST(SendXMLFuture, HostTakesWhileTheWorkerAdds) {
    constexpr int kReplies = 200;
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientSendXMLFuture> future = NewSendXMLFuture(host.get());
    std::future<void> worker = std::async(std::launch::async, [&] {
        for (int i = 0; i < kReplies; ++i) {
            // Bare numbers serve as replies, so the text of each one tells its place in the
            // sequence.
            GiveReply(future, QByteArray::number(i));
        }
    });
    QList<QByteArray> taken;
    // These tries race with the worker. A try that finds nothing is not repeated, so fewer than
    // 200 replies may be taken here.
    for (int i = 0; i < kReplies; ++i) {
        QelRef<IQelHostString> reply;
        if (future->TakeReply(reply.put()) == kQelOk) {
            taken << TextOf(reply);
        }
    }
    // Waiting for the worker comes before the final emptying: from here on no reply can arrive, so
    // the first refusal means that the queue is empty.
    worker.get();
    for (QelRef<IQelHostString> reply; future->TakeReply(reply.put()) == kQelOk;) {
        taken << TextOf(reply);
    }
    // A wrong count has to end the test, because the loop below indexes up to kReplies.
    ASSERT_EQ(taken.size(), kReplies);
    for (int i = 0; i < kReplies; ++i) {
        EXPECT_EQ(taken[i], QByteArray::number(i));
    }
}
