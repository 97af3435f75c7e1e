#pragma once

#include "Platform/IQelHostString.h"
#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientFindMobFuture = "ADC7F87F-E661-4E3B-B37C-6F6C5559941B"_uid;

// The results of a bin and script search (ISearchClient::FindMob), reached by QueryInterface
// on the request's future. The results of every reply to the request, partial ones included,
// are gathered in reply order; they can be read once the future is complete.
//
// Threads: any host thread, concurrently. Texts come out as new host strings (UTF-8), one
// reference each, owned by the caller. Shared checks, in the order each operation gives: host
// (kQelNoHostUnknown when the future keeps no host unknown), pending (kQelNotComplete), null
// (kQelInvalidArgument for a null out pointer). A hand-out fails with kQelNullPointer when the
// host unknown gives no object creator, and with the host's own failure from CreateObject or
// SetText, unchanged.
struct ISearchClientFindMobFuture : IQelUnknown {
    // Slot 3. Writes the number of results. Checks: null, host, pending. kQelOk.
    virtual QelResult GetResultCount(uint32_t* count) = 0;
    // Slot 4. Result number `index` (0-based): hands its text out into `*value` unless `value`
    // is null (a failure is returned at once, `kind` unwritten), then writes its kind (1, a bin
    // path) unless `kind` is null. Checks: host, pending, then kQelInvalidArgument when `index`
    // is not below the count. kQelOk, or the hand-out's result.
    virtual QelResult GetResult(uint32_t index, uint16_t* kind, IQelHostString** value) = 0;
    // Slot 5. Hands the query text out into `*query`. Any state. Checks: host, null.
    virtual QelResult GetQuery(IQelHostString** query) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClientFindMobFuture;

protected:
    ~ISearchClientFindMobFuture() = default;
};

} // namespace Trel
