#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_IFutureCompletor = "A3762389-EF7A-45EE-A6C8-F5A65BA416A7"_uid;

// The completing side of a future, slots 3 to 9 (the table continues in
// ISearchFutureCompletor, which answers this UID with the same pointer). The plug-in's worker
// thread completes its futures through it, and the search client uses it on a host thread
// while it prepares or shuts down a request; a host has no need of it.
//
// The completing side stores the outcome first and calls SignalCompletion last: everything
// stored before the signal is visible to a thread that then sees the future complete. No
// operation here except SignalCompletion completes the future. Texts passed in are copied.
// Threads: any thread; none of these blocks.
struct IFutureCompletor : IQelUnknown {
    // Slot 3. Replaces the request id (a host's own document names its own id).
    virtual void SetRequestId(uint32_t id) = 0;
    // Slot 4. Completes the future: waiting threads return, and it stays complete until
    // ResetCompletion. Signalling a complete future again changes nothing.
    virtual void SignalCompletion() = 0;
    // Slot 5. Stores the status info: both numbers, and `text` unless it is null (a null text
    // keeps the one before).
    virtual void SetStatusInfo(uint32_t first, uint32_t second, const char* text) = 0;
    // Slot 6. Stores the error location: `file` unless it is null (a null file keeps the one
    // before), and always `line`.
    virtual void SetErrorLocation(const char* file, uint32_t line) = 0;
    // Slot 7. Stores the result code that GetResultCode reports once complete.
    virtual void SetResultCode(uint32_t code) = 0;
    // Slot 8. Makes a complete future pending again. kQelOk; kQelResetBlocked, with nothing
    // changed, while resets are blocked.
    virtual QelResult ResetCompletion() = 0;
    // Slot 9. Lets ResetCompletion work again. Nothing in the plug-in blocks resets.
    virtual void UnblockReset() = 0;

protected:
    ~IFutureCompletor() = default;
};

} // namespace Trel
