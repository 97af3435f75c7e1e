/*
 * Plays the worker's part for a typed future and checks what it leaves behind. FuzzTypedFuture
 * drives the steps: a future is made on the shared host, given its replies and completed, then its
 * result code is checked, and the object count is compared after release. A broken expectation
 * goes through FuzzCheck, which aborts the process.
 */
#include "fuzz/FutureFuzzing.h"

#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Interfaces/ISearchFutureCompletor.h"
#include "Platform/IQelHostString.h"
#include "Qel/QelModule.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"
#include "fuzz/FuzzInput.h"

#include <cstring>

IQelUnknown* FuzzHost() {
    // Kept for the whole run: it is reachable until exit, so it is not reported as a leak.
    static IQelUnknown* const host = CQelHostUnknown::New();
    return host;
}

QelRef<IQelUnknown> NewFuture(QelCreateInstanceFn creator) {
    QelRef<IQelUnknown> future;
    FuzzCheck(creator(FuzzHost(), nullptr, IID_IQelUnknown, future.putVoid()) == kQelOk && future,
              "the future is created");
    return future;
}

void GiveRepliesAndComplete(IQelUnknown* future, const QList<QByteArray>& documents) {
    QelRef<IQelUnknown> holder(future);
    QelRef<Trel::ISearchClientSetXMLFutureCompletor> typed =
        holder.query<Trel::ISearchClientSetXMLFutureCompletor>(
            Trel::IID_ISearchClientSetXMLFutureCompletor);
    FuzzCheck(bool(typed), "a typed future answers ISearchClientSetXMLFutureCompletor");
    for (const QByteArray& document : documents) {
        // An exact copy, so a read past the zero terminator or past `length` is caught.
        QByteArray copy(document.constData(), document.size());
        const QelResult given =
            typed->SetReplyXML(copy.constData(), static_cast<uint32_t>(copy.size()));
        // A refusal does not end the loop, so later documents also reach a future that has already
        // turned one down.
        FuzzCheck(given == kQelOk || given == kQelFailed,
                  "SetReplyXML takes any document, refusing only one it cannot read");
    }
    QelRef<Trel::ISearchFutureCompletor> completor =
        holder.query<Trel::ISearchFutureCompletor>(Trel::IID_ISearchFutureCompletor);
    // Signalled even if every document was refused, as CheckTypedResultCode expects a completed
    // future.
    completor->SignalCompletion();
}

void CheckTypedResultCode(IQelUnknown* future) {
    QelRef<Trel::ISearchFuture> search =
        QelRef<IQelUnknown>(future).query<Trel::ISearchFuture>(Trel::IID_ISearchFuture);
    FuzzCheck(search->CheckCompletion() == kQelOk, "the future is complete once signalled");
    const QelResult code = search->GetResultCode();
    // kQelNotComplete is allowed although the completion check has passed: here it means that no
    // code was set.
    FuzzCheck(code == kQelOk || code == kQelFailed || code == kQelNotComplete,
              "the result code is success, failure or not set");
}

void CheckNoComponentLeft(uint32_t before) {
    // The caller takes the earlier count ahead of creating the future and must have dropped its
    // references by now, or the counts differ.
    FuzzCheck(GetObjectCount() == before, "every component is gone once released");
}

QByteArray HostStringBytes(IQelUnknown* string) {
    QelRef<IQelHostString> text =
        QelRef<IQelUnknown>(string).query<IQelHostString>(IID_IQelHostString);
    FuzzCheck(bool(text), "a handed-out text is a host string");
    const QByteArray bytes = QelHostStringText(text.get());
    // A zero byte inside the text makes strlen stop early, hence the comparison is not for
    // equality.
    FuzzCheck(std::strlen(bytes.constData()) <= static_cast<size_t>(bytes.size()),
              "a host string's text is zero-terminated");
    return bytes;
}
