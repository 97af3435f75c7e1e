#pragma once

#include "Platform/IQelHostString.h"
#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientSendXMLFuture = "406C8ED5-A33E-4D15-B7EC-CC02EDF6CF48"_uid;

// The replies to a host's own request document (ISearchClient::SendXML), reached by
// QueryInterface on the request's future: every reply under its id, partial ones included,
// kept whole (envelope and all) as a host string until taken.
//
// Threads: any host thread, concurrently, also while later replies arrive.
struct ISearchClientSendXMLFuture : IQelUnknown {
    // Slot 3. Hands out the oldest reply not yet taken; 1 when none is left.
    // Sets `*reply` to null, then moves the oldest reply into it: the caller now owns that
    // reference, and the future forgets the reply. Any state. kQelOk; kQelNoReplyLeft (a success
    // value) with `*reply` null when none is left; kQelInvalidArgument when `reply` is null.
    virtual QelResult TakeReply(IQelHostString** reply) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClientSendXMLFuture;

protected:
    ~ISearchClientSendXMLFuture() = default;
};

} // namespace Trel
