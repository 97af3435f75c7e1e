// The raw-XML future alone: any run of reply documents is kept whole and handed back to the
// host oldest first, byte for byte.

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Platform/IQelHostString.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

namespace {

// One take per sent document checks order and count together: a lost, merged or reordered reply
// fails inside the loop, and a surplus one fails after it. The pointer is tested apart from the
// bytes, so an empty document must also come back as a real string and cannot pass for the end.
void TakeEveryReply(Trel::ISearchClientSendXMLFuture* future, const QList<QByteArray>& sent) {
    for (const QByteArray& document : sent) {
        QelRef<IQelHostString> reply;
        FuzzCheck(future->TakeReply(reply.put()) == kQelOk && reply, "every reply is kept");
        FuzzCheck(HostStringBytes(reply.get()) == document,
                  "a reply comes back byte for byte, oldest first");
    }
    // Starts out null, so the test after the call also shows that the refused take handed nothing
    // over.
    QelRef<IQelHostString> reply;
    FuzzCheck(future->TakeReply(reply.put()) == kQelNoReplyLeft && !reply,
              "no reply is left after the last");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> documents = FuzzInput::Documents(data, size, kMaxReplyDocuments);
    FuzzTypedFuture<Trel::ISearchClientSendXMLFuture>(
        &TrelImpl::CreateSendXMLFuture, documents,
        [&documents](Trel::ISearchClientSendXMLFuture* future) {
            TakeEveryReply(future, documents);
        });
    return 0;
}
