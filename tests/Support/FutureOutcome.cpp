/*
 * Reads a finished request through the interfaces the host uses, turning results, error texts and
 * replies into values a test can compare.
 */
#include "tests/Support/FutureOutcome.h"

#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostString.h"
#include "tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

namespace TrelTest {

// A null future is reported like a timeout. The failure is not fatal, so the caller goes on with
// kQelNotComplete.
QelResult Outcome(Trel::ISearchFuture* future) {
    if (!future || future->WaitFor(kDeadlineMs) != kQelOk) {
        ADD_FAILURE() << "the future did not complete in time";
        return kQelNotComplete;
    }
    return future->GetResultCode();
}

QByteArray ErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    if (QelFailed(future->GetErrorInfo(message.put(), nullptr, nullptr)) || !message) {
        return "<no error info>";
    }
    return QelHostStringText(message.get());
}

// Replies are taken out of the future, so a second call returns only later ones. A future without
// the raw-XML interface gives an empty list.
QList<QByteArray> Replies(Trel::ISearchFuture* future) {
    QList<QByteArray> replies;
    QelRef<Trel::ISearchClientSendXMLFuture> typed =
        QelRef<Trel::ISearchFuture>(future).query<Trel::ISearchClientSendXMLFuture>(
            Trel::IID_ISearchClientSendXMLFuture);
    QelRef<IQelHostString> reply;
    while (typed && typed->TakeReply(reply.put()) == kQelOk && reply) {
        replies.append(QelHostStringText(reply.get()));
    }
    return replies;
}

} // namespace TrelTest
