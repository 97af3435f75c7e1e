#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CompletionLatch.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Implementation/Orm/TrelSearch/Futures/StrictXmlReader.h"
#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"
#include "Qel/CQelUnknown.h"
#include "Qel/QelInterfaceTraits.h"
#include "Qel/QelRef.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace TrelImpl {

// The state and outcome of one request: the future side that hosts wait on and read, and the
// completor side through which the worker completes it. Abstract: the concrete class supplies
// the IQelUnknown slots (its primary table's own slot, after slot 15, is the destructor).
//
// Threads: host threads call the future side at any time; the worker thread (and the client
// while it prepares or shuts down a request) calls the completor side.
// - m_HostUnknown is written once by InitializeInstance, before the future is handed out.
// - m_RequestId, m_ResetBlocked, m_CancelRequested and m_ResultCode are atomics.
// - m_Details and the payloads of the typed futures that hosts may read while
//   the request is pending are guarded by m_Mutex, a plain lock that no operation takes twice.
// - The outcome stored before SignalCompletion is published by m_Completion (release on set,
//   acquire on every look), so payloads read only once complete need no lock.
//
// Texts handed out by GetStatusInfo and GetErrorLocation point into QByteArrays that are only
// replaced under m_Mutex; a pointer stays valid until the same field is written again or the
// future is destroyed.
class CSearchFutureBase : public Trel::ISearchFuture, public Trel::ISearchFutureCompletor {
public:
    // What a class line that lists this base answers (CSearchFutureComponent): the future side
    // for its three UIDs, the completor side for its two.
    using QelInterfaces = QelInterfaceList<Trel::ISearchFuture, Trel::ISearchFutureCompletor>;

    CSearchFutureBase();
    virtual ~CSearchFutureBase();
    Q_DISABLE_COPY(CSearchFutureBase)

    // Trel::IRequestPrecondition, Trel::IFuture, Trel::ISearchFuture
    uint32_t IsSatisfied() override;
    uint32_t GetRequestId() override;
    QelResult Cancel() override;
    QelResult Wait() override;
    QelResult WaitFor(uint32_t milliseconds) override;
    QelResult CheckCompletion() override;
    QelResult GetStatusInfo(uint32_t* first, uint32_t* second, const char** text) override;
    QelResult GetResultCode() override;
    QelResult GetErrorLocation(const char** file, uint32_t* line) override;
    QelResult IsResetBlocked(uint32_t* blocked) override;
    QelResult GetErrorInfo(IQelHostString** message, IQelHostString** file,
                           uint32_t* line) override;
    bool IsCancelRequested() override;
    int64_t GetElapsedTime() override;

    // Trel::IFutureCompletor, Trel::ISearchFutureCompletor
    void SetRequestId(uint32_t id) override;
    void SignalCompletion() override;
    void SetStatusInfo(uint32_t first, uint32_t second, const char* text) override;
    void SetErrorLocation(const char* file, uint32_t line) override;
    void SetResultCode(uint32_t code) override;
    QelResult ResetCompletion() override;
    void UnblockReset() override;
    QelResult SetError(uint32_t code, const char* message, const char* file,
                       uint32_t line) override;

    // The one reader of a reply's payload, for a reply whose envelope the worker has read:
    // `reply` stands on the "Result" element, whose action is `action`. The future reads its
    // payload on from there, reads the reply to its end and decides the outcome; a reply it
    // cannot read whole fails it (kQelFailed, with what the reader reported and where) and is
    // refused with that code. The typed futures' SetReplyXML positions a reader and calls this,
    // so both entries give the same outcome. The plain future keeps no payload: a readable
    // reply sets kQelOk.
    virtual QelResult ContinueReply(ReplyReader& reply, ReplyAction action);
    // ContinueReply for a plain reply (StrictXmlReader::IsPlain), which the worker reads without
    // a Qt reader: `reply` stands on the "Result" element, and the future does what ContinueReply
    // does, with the same outcome. A plain reply is always readable. Returns false, having done
    // nothing, when the future leaves the reply to ContinueReply.
    virtual bool ContinueStrictReply(StrictXmlReader& reply, ReplyAction action, QelResult* result);

    // The counterpart of UnblockReset. Nothing in the plug-in blocks resets; hosts of the wider
    // framework may, so the refusal path stays reachable.
    void BlockReset();

protected:
    // InitializeInstance of every future class: keeps the host unknown with one reference.
    QelResult KeepHostUnknown(IQelUnknown* host);
    // The passes over a reply for the parsers that read from its root on, starting at the
    // "Result" the reader stands on (with `action`) and going on through every later
    // "ZentSearchReply" and its "Result": "Error" sets kQelFailed, "ActionCompleted" (and
    // "ActionPartialResult" when `partialCounts`) has its payload read and sets kQelOk,
    // anything else changes nothing. Ends as RefuseUnreadable does, with its result.
    QelResult ReadResultPasses(ReplyReader& reply, ReplyAction action, bool partialCounts,
                               const std::function<void(QXmlStreamReader&)>& readPayload);
    // ReadResultPasses over a plain reply.
    void ReadStrictResultPasses(StrictXmlReader& reply, ReplyAction action, bool partialCounts,
                                const std::function<void(StrictXmlReader&)>& readPayload);
    // SetReplyXML of the parsers that read from the root on: positions a reader on the first
    // "Result" and hands it to ContinueReply; a reply without one is only judged readable or not.
    QelResult ReadFromRoot(const char* xml, uint32_t length);
    // SetReplyXML's pass over a plain document (StrictXmlReader::IsPlain, no NUL byte within
    // `length`): `toResult` moves the strict reader to the "Result" to start from, or says there
    // is none (the document is then only judged readable, which a plain one is); then
    // ContinueStrictReply. Returns false, having done nothing, for any other document.
    bool ReadPlain(const char* xml, uint32_t length,
                   const std::function<bool(StrictXmlReader&)>& toResult, QelResult* result);
    // The end of every payload reader: the rest of the reply is read, and one that cannot be
    // read whole fails the future (kQelFailed, with what the reader reported and where) and is
    // refused with that code, so that nobody takes missing data for a result.
    QelResult RefuseUnreadable(ReplyReader& reply);
    // A count accessor of a payload published by completion: null, host and pending checks,
    // then the count.
    QelResult CountWhenComplete(uint32_t* count, size_t size);

    // The checks of an accessor of entry `index` of a payload published by completion: host,
    // pending, then kQelInvalidArgument when `index` is not below `size`.
    QelResult CheckEntryWhenComplete(uint32_t index, size_t size);
    // Hands a text field guarded by m_Mutex out as a new host string: the text is copied under
    // the lock and handed to the host after it is let go, so the host's string code never runs
    // under our lock.
    QelResult HandOutGuardedText(const QString& text, IQelHostString** out);
    // Stores UTF-8 `text` into a field guarded by m_Mutex, converted before the lock is taken.
    void StoreGuardedText(const char* text, QString* field);

    IQelUnknown* HostUnknown() const { return m_HostUnknown.get(); }
    bool IsComplete();
    // The host and pending checks that most payload accessors share, in that order.
    QelResult CheckHostThenCompletion();

    QelRef<IQelUnknown> m_HostUnknown;
    std::mutex m_Mutex;

private:
    QelResult HandOutErrorInfo(IQelHostString** message, IQelHostString** file, uint32_t* line);

    // The status and error details. Most requests succeed without either, so they are made
    // only when the first is stored and kept until the future goes (texts handed out point
    // into them).
    struct Details {
        uint32_t statusInfoFirst = 0;
        uint32_t statusInfoSecond = 0;
        uint32_t errorLine = 0;
        QByteArray statusInfoText;
        QByteArray errorMessage;
        QByteArray errorFile;
    };
    // The details, made if there are none yet; m_Mutex held.
    Details& DetailsToStore();

    // Ordered so that the small fields share words: every pending request carries one future.
    std::atomic<uint32_t> m_RequestId;
    std::atomic<QelResult> m_ResultCode;
    CompletionLatch m_Completion; // set: complete
    std::atomic<bool> m_ResetBlocked{false};
    std::atomic<bool> m_CancelRequested{false};
    std::unique_ptr<Details> m_Details; // guarded by m_Mutex; none until a detail is stored
    // When the future was made, on the monotonic clock (nanoseconds).
    int64_t m_MadeAtNs;
};

} // namespace TrelImpl
