#pragma once

#include "Interfaces/IRequestPrecondition.h"

namespace Trel {

constexpr QelUID IID_IFuture = "737C3BF2-EC26-49E1-8996-261EB1D998AB"_uid;

// The outcome of a request, slots 4 to 12 (the table continues in ISearchFuture). A future
// answers this UID with the same pointer as IID_ISearchFuture.
//
// A future is pending until the worker completes it, then complete for good: any number of
// waits, checks and further signals leave it complete, and every thread waiting on it returns.
// The outcome (result code, error text and location, a typed future's payload) is stored before
// completion and is visible to every thread that then sees the future complete.
//
// Threads: host threads call any operation at any time, concurrently; only Wait and WaitFor
// block. Texts handed out point into the future's own storage: valid until the same field is
// written again or the last reference to the future is released; the caller must not free them.
struct IFuture : IRequestPrecondition {
    // Slot 4. The id under which the request and its replies travel. Any state.
    virtual uint32_t GetRequestId() = 0;
    // Slot 5. Asks for the request to be cancelled and returns kQelOk; changes nothing else at
    // once, and cannot be undone. The worker acts on it: a request still queued completes with
    // kQelCancelled without being sent; one already sent completes at its next reply (its result
    // code stays kQelNotComplete) and, if that reply was partial, the service is told to stop.
    virtual QelResult Cancel() = 0;
    // Slot 6. Blocks the calling thread, without limit, until the future is complete; kQelOk.
    virtual QelResult Wait() = 0;
    // Slot 7. Blocks until the future is complete or `milliseconds` have passed: kQelOk when
    // complete, kQelNotComplete when the time ran out. 0 only polls; a value with the top bit
    // set (as a signed number, negative) waits without limit, as Wait does.
    virtual QelResult WaitFor(uint32_t milliseconds) = 0;
    // Slot 8. kQelOk when complete, kQelNotComplete while pending; never blocks.
    virtual QelResult CheckCompletion() = 0;
    // Slot 9. Writes the status info to each out pointer that is not null: its two numbers and
    // its text (zero-terminated, owned by the future, see above). Any state; always kQelOk.
    // Nothing in the plug-in sets the status info, so it reads 0, 0 and an empty text unless a
    // completor set it.
    virtual QelResult GetStatusInfo(uint32_t* first, uint32_t* second, const char** text) = 0;
    // Slot 10. The request's outcome once complete: kQelOk, or a failure such as kQelFailed
    // (an "Error" reply, a lost connection, a service that cannot be started, a shutdown) or
    // kQelCancelled; kQelNotComplete while pending, and also for a cancelled request that was
    // completed by its reply.
    virtual QelResult GetResultCode() = 0;
    // Slot 11. Writes where the error was raised to each out pointer that is not null: the
    // file name (zero-terminated, owned by the future, empty when none) and the line (0 when
    // none). kQelOk; kQelNotComplete, with nothing written, while pending.
    virtual QelResult GetErrorLocation(const char** file, uint32_t* line) = 0;
    // Slot 12. Writes 1 to `*blocked` while IFutureCompletor::ResetCompletion would refuse,
    // else 0. Any state. kQelOk; kQelInvalidArgument when `blocked` is null.
    virtual QelResult IsResetBlocked(uint32_t* blocked) = 0;

protected:
    ~IFuture() = default;
};

} // namespace Trel
