/*
 * Keeps the state that the futures share and reads replies into it. The completor side stores a
 * result code, status or error, and SignalCompletion then opens the getters that test IsComplete.
 * ReadFromRoot tries ReadPlain first, which passes plain documents to ContinueStrictReply; the
 * rest go through ReplyReader and ContinueReply, where RefuseUnreadable turns a broken document
 * into an error. Derived futures override the two Continue methods and can run their payload
 * readers through the two pass loops. The request id, result code and flags are loaded and stored
 * without m_Mutex, while m_Details and the guarded texts need it.
 */
#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureBase.h"

#include "Implementation/Orm/TrelSearch/Futures/HostStringHandOut.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Implementation/Orm/TrelSearch/Futures/RequestIds.h"
#include "Qel/QelCaught.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <chrono>

namespace TrelImpl {

namespace {

int64_t MonotonicNs() {
    // The steady clock does not follow changes of the system time, so differences between two
    // readings cannot go negative.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a text not stored yet reads as: the empty text of a QByteArray never written.
const char* NoText() {
    // The pointer outlives the temporary because a default-made QByteArray points at static empty
    // data of Qt.
    return QByteArray().constData();
}

} // namespace

// If completion is signalled before a code is stored, GetResultCode still answers kQelNotComplete.
CSearchFutureBase::CSearchFutureBase()
    : m_RequestId(NextRequestId()), m_ResultCode(kQelNotComplete), m_MadeAtNs(MonotonicNs()) {}

CSearchFutureBase::~CSearchFutureBase() = default;

uint32_t CSearchFutureBase::IsSatisfied() {
    return IsComplete() ? 1 : 0;
}

uint32_t CSearchFutureBase::GetRequestId() {
    return m_RequestId.load();
}

QelResult CSearchFutureBase::Cancel() try {
    // Cancelling only raises a flag for IsCancelRequested; it neither completes the future nor
    // wakes a waiting thread.
    m_CancelRequested.store(true);
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::Wait() try {
    // A negative time waits without limit. The kQelOk below says that completion was signalled,
    // not that the request succeeded.
    m_Completion.Wait(-1);
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::WaitFor(uint32_t milliseconds) try {
    // The host's count is signed: 0 only polls, and a negative value (top bit set) waits
    // without limit.
    return m_Completion.Wait(static_cast<int32_t>(milliseconds)) ? kQelOk : kQelNotComplete;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::CheckCompletion() try {
    return IsComplete() ? kQelOk : kQelNotComplete;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::GetStatusInfo(uint32_t* first, uint32_t* second,
                                           const char** text) try {
    // Status can be read while the request is pending, unlike the error location; before anything
    // is stored it reads as zeros and empty text.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (first) {
        *first = m_Details ? m_Details->statusInfoFirst : 0;
    }
    if (second) {
        *second = m_Details ? m_Details->statusInfoSecond : 0;
    }
    if (text) {
        *text = m_Details ? m_Details->statusInfoText.constData() : NoText();
    }
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::GetResultCode() try {
    // A code stored early stays hidden behind kQelNotComplete until completion is signalled.
    return IsComplete() ? m_ResultCode.load() : kQelNotComplete;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::GetErrorLocation(const char** file, uint32_t* line) try {
    if (!IsComplete()) {
        return kQelNotComplete;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (file) {
        *file = m_Details ? m_Details->errorFile.constData() : NoText();
    }
    if (line) {
        *line = m_Details ? m_Details->errorLine : 0;
    }
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::IsResetBlocked(uint32_t* blocked) try {
    if (!blocked) {
        return kQelInvalidArgument;
    }
    *blocked = m_ResetBlocked.load() ? 1 : 0;
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchFutureBase::GetErrorInfo(IQelHostString** message, IQelHostString** file,
                                          uint32_t* line) {
    // The host's own objects run inside; whatever they raise must not cross the host boundary.
    try {
        return HandOutErrorInfo(message, file, line);
    } catch (...) {
        return QelCaughtResult();
    }
}

bool CSearchFutureBase::IsCancelRequested() {
    return m_CancelRequested.load();
}

int64_t CSearchFutureBase::GetElapsedTime() {
    // Whole milliseconds since construction, rounded down: 1999999 ns gives 1. The count goes on
    // after completion.
    return (MonotonicNs() - m_MadeAtNs) / 1000000;
}

void CSearchFutureBase::SetRequestId(uint32_t id) {
    m_RequestId.store(id);
}

void CSearchFutureBase::SignalCompletion() try {
    // Complete until a reset, however often it is signalled or waited on; a thread blocked in
    // Wait or WaitFor is woken, and nothing else happens when none is.
    m_Completion.Set();
} catch (...) {
    // A completor slot has no result to answer with; the future keeps what it had.
}

void CSearchFutureBase::SetStatusInfo(uint32_t first, uint32_t second, const char* text) try {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Details& details = DetailsToStore();
    details.statusInfoFirst = first;
    details.statusInfoSecond = second;
    // A null text keeps the earlier one, although both numbers have been replaced.
    if (text) {
        details.statusInfoText = QByteArray(text);
    }
} catch (...) {
    // A completor slot has no result to answer with; the future keeps what it had.
}

void CSearchFutureBase::SetErrorLocation(const char* file, uint32_t line) try {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Details& details = DetailsToStore();
    if (file) {
        details.errorFile = QByteArray(file);
    }
    details.errorLine = line;
} catch (...) {
    // A completor slot has no result to answer with; the future keeps what it had.
}

void CSearchFutureBase::SetResultCode(uint32_t code) {
    m_ResultCode.store(static_cast<QelResult>(code));
}

QelResult CSearchFutureBase::ResetCompletion() try {
    // Refused from BlockReset until UnblockReset.
    if (m_ResetBlocked.load()) {
        return kQelResetBlocked;
    }
    // Only the signal is cleared; the result code, details and cancel flag carry over into the
    // next round.
    m_Completion.Clear();
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

void CSearchFutureBase::UnblockReset() {
    m_ResetBlocked.store(false);
}

QelResult CSearchFutureBase::SetError(uint32_t code, const char* message, const char* file,
                                      uint32_t line) try {
    // A missing message is refused before anything is stored, so the earlier code and details
    // stay.
    if (!message) {
        return kQelInvalidArgument;
    }
    // The code is stored ahead of the texts and outside the lock, so a reader gets them as a set
    // only if completion is signalled after this call.
    m_ResultCode.store(static_cast<QelResult>(code));
    // The file and line are the error location, which GetErrorLocation reads under m_Mutex;
    // storing them under it too keeps a concurrent reader from seeing a torn or freed text.
    std::lock_guard<std::mutex> lock(m_Mutex);
    Details& details = DetailsToStore();
    details.errorMessage = QByteArray(message);
    // A null file clears the earlier one here, whereas SetErrorLocation keeps it.
    details.errorFile = file ? QByteArray(file) : QByteArray();
    details.errorLine = line;
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

// Call with m_Mutex held, since this may create m_Details. Making it on first use spares futures
// that store no status or error the allocation; the getters read a null m_Details as zeros and
// empty texts.
CSearchFutureBase::Details& CSearchFutureBase::DetailsToStore() {
    if (!m_Details) {
        m_Details = std::make_unique<Details>();
    }
    return *m_Details;
}

void CSearchFutureBase::BlockReset() {
    // This is a flag and not a count: one UnblockReset undoes any number of calls.
    m_ResetBlocked.store(true);
}

QelResult CSearchFutureBase::KeepHostUnknown(IQelUnknown* host) {
    if (!host) {
        return kQelInvalidArgument;
    }
    m_HostUnknown = QelRef<IQelUnknown>(host);
    return kQelOk;
}

// The default for replies without a payload. The action is ignored, so a document that reads
// through to its end sets kQelOk whatever its action.
QelResult CSearchFutureBase::ContinueReply(ReplyReader& reply, ReplyAction /*action*/) {
    const QelResult readable = RefuseUnreadable(reply);
    if (QelSucceeded(readable)) {
        SetResultCode(static_cast<uint32_t>(kQelOk));
    }
    return readable;
}

bool CSearchFutureBase::ContinueStrictReply(StrictXmlReader& /*reply*/, ReplyAction /*action*/,
                                            QelResult* result) {
    SetResultCode(static_cast<uint32_t>(kQelOk));
    *result = kQelOk;
    return true;
}

// Runs one pass for each "Result", starting with the one the reader stands on, whose action the
// caller has already read. The last pass that sets a code wins: Error followed by Completed ends
// as kQelOk. With partialCounts false, a PartialResult is passed over without reading its payload
// or touching the code.
void CSearchFutureBase::ReadStrictResultPasses(
    StrictXmlReader& reply, ReplyAction action, bool partialCounts,
    const std::function<void(StrictXmlReader&)>& readPayload) {
    for (;;) {
        if (action == ReplyAction::Error) {
            SetResultCode(static_cast<uint32_t>(kQelFailed));
        } else if (action == ReplyAction::Completed ||
                   (partialCounts && action == ReplyAction::PartialResult)) {
            readPayload(reply);
            SetResultCode(kQelOk);
        }
        // A further pass needs another envelope and a "Result" after it; a payload reader that ran
        // to the end of the document stops the loop here.
        if (reply.AtEnd() || !reply.SkipToElement("ZentSearchReply") ||
            !reply.SkipToElement("Result")) {
            return;
        }
        action = ActionOf(reply.Attribute("Action"));
    }
}

// The same passes over ReplyReader, except that the way out checks the document.
QelResult
CSearchFutureBase::ReadResultPasses(ReplyReader& reply, ReplyAction action, bool partialCounts,
                                    const std::function<void(QXmlStreamReader&)>& readPayload) {
    for (;;) {
        if (action == ReplyAction::Error) {
            SetResultCode(static_cast<uint32_t>(kQelFailed));
        } else if (action == ReplyAction::Completed ||
                   (partialCounts && action == ReplyAction::PartialResult)) {
            readPayload(reply.Xml());
            SetResultCode(kQelOk);
        }
        if (reply.AtEnd() || !reply.NextResult()) {
            // A break anywhere in the document ends in kQelFailed, even if an earlier pass had set
            // kQelOk; payload already taken is not undone.
            return RefuseUnreadable(reply);
        }
        action = reply.Action();
    }
}

QelResult CSearchFutureBase::ReadFromRoot(const char* xml, uint32_t length) {
    if (!xml) {
        return kQelInvalidArgument;
    }
    QelResult plain = kQelOk;
    // Here "Result" counts only after a "ZentSearchReply" has been found.
    if (ReadPlain(
            xml, length,
            [](StrictXmlReader& reader) {
                return reader.SkipToElement("ZentSearchReply") && reader.SkipToElement("Result");
            },
            &plain)) {
        return plain;
    }
    ReplyReader reply(xml, length);
    if (reply.AtEnd() || !reply.NextResult()) {
        // A readable document without a result gives kQelOk and leaves the result code alone.
        return RefuseUnreadable(reply);
    }
    return ContinueReply(reply, reply.Action());
}

// Returns whether the reply was dealt with; *result counts only then. On false the caller reads
// the document from its start through ReplyReader. The xml must not be null.
bool CSearchFutureBase::ReadPlain(const char* xml, uint32_t length,
                                  const std::function<bool(StrictXmlReader&)>& toResult,
                                  QelResult* result) {
    // The strict reader takes an int, and the clamp keeps the cast from going negative: 3000000000
    // becomes 2147483647.
    const int bound = static_cast<int>(std::min<uint32_t>(length, INT_MAX));
    // The length is tested first, so an empty reply reaches neither memchr nor IsPlain.
    if (bound == 0 || std::memchr(xml, '\0', static_cast<size_t>(bound)) ||
        !StrictXmlReader::IsPlain(xml, bound)) {
        return false;
    }
    StrictXmlReader reader(xml, bound);
    if (!toResult(reader)) {
        *result = kQelOk;
        return true;
    }
    return ContinueStrictReply(reader, ActionOf(reader.Attribute("Action")), result);
}

QelResult CSearchFutureBase::RefuseUnreadable(ReplyReader& reply) {
    // The rest is read first because a document may break after the part the caller wanted.
    reply.ReadToEnd();
    if (!reply.IsUnreadable()) {
        return kQelOk;
    }
    SetError(static_cast<uint32_t>(kQelFailed), reply.UnreadableText().constData(), nullptr, 0);
    return kQelFailed;
}

// The pointer is checked first, then the host, then completion; *count is written only after all
// three pass.
QelResult CSearchFutureBase::CountWhenComplete(uint32_t* count, size_t size) {
    if (!count) {
        return kQelInvalidArgument;
    }
    const QelResult readable = CheckHostThenCompletion();
    if (QelFailed(readable)) {
        return readable;
    }
    *count = static_cast<uint32_t>(size);
    return kQelOk;
}

QelResult CSearchFutureBase::CheckEntryWhenComplete(uint32_t index, size_t size) {
    // These checks come before the range, so a pending future does not tell whether an index would
    // be valid.
    const QelResult readable = CheckHostThenCompletion();
    if (QelFailed(readable)) {
        return readable;
    }
    return index < size ? kQelOk : kQelInvalidArgument;
}

// The text is a field guarded by m_Mutex and arrives by reference, so it may be read only inside
// the lock. The host string is made from the copy after the lock is released.
QelResult CSearchFutureBase::HandOutGuardedText(const QString& text, IQelHostString** out) {
    QByteArray utf8;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        utf8 = text.toUtf8();
    }
    return HostStringHandOut::HandOutText(m_HostUnknown.get(), utf8, out);
}

void CSearchFutureBase::StoreGuardedText(const char* text, QString* field) {
    const QString converted = QString::fromUtf8(text);
    std::lock_guard<std::mutex> lock(m_Mutex);
    *field = converted;
}

bool CSearchFutureBase::IsComplete() {
    return m_Completion.IsSet();
}

QelResult CSearchFutureBase::CheckHostThenCompletion() {
    if (!m_HostUnknown) {
        return kQelNoHostUnknown;
    }
    return IsComplete() ? kQelOk : kQelNotComplete;
}

QelResult CSearchFutureBase::HandOutErrorInfo(IQelHostString** message, IQelHostString** file,
                                              uint32_t* line) {
    // Completion is tested before the host here, the reverse of CheckHostThenCompletion, so a
    // pending future without a host answers kQelNotComplete.
    if (!IsComplete()) {
        return kQelNotComplete;
    }
    if (!m_HostUnknown) {
        return kQelNoHostUnknown;
    }
    HostStringHandOut strings(m_HostUnknown.get());
    // A failed lookup is passed on with its own code, while a lookup that succeeds without giving
    // a creator becomes kQelFailed.
    if (QelFailed(strings.LookupResult())) {
        return strings.LookupResult();
    }
    if (!strings.HasCreator()) {
        return kQelFailed;
    }
    // Copied under the lock so that HandOut, which works with the host's strings, runs without it.
    QByteArray messageText;
    QByteArray fileText;
    uint32_t errorLine = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Details) {
            messageText = m_Details->errorMessage;
            fileText = m_Details->errorFile;
            errorLine = m_Details->errorLine;
        }
    }
    if (message) {
        const QelResult made = strings.HandOut(messageText, message);
        if (QelFailed(made)) {
            return made;
        }
    }
    // If this string fails, the message has already been handed out and the line is not written.
    if (file) {
        const QelResult made = strings.HandOut(fileText, file);
        if (QelFailed(made)) {
            return made;
        }
    }
    if (line) {
        *line = errorLine;
    }
    return kQelOk;
}

} // namespace TrelImpl
