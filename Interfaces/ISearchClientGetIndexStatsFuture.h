#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientGetIndexStatsFuture = "0AF3A81C-2B55-4125-82B3-874B1F78998C"_uid;

// The index statistics per bin (ISearchClient::GetIndexStats), reached by QueryInterface on
// the request's future: one record per bin of the completed reply, in reply order (a partial
// reply adds none). They can be read once the future is complete.
//
// Threads: any host thread, concurrently. Shared checks, in the order each operation gives:
// host (kQelNoHostUnknown when the future keeps no host unknown), pending (kQelNotComplete),
// null (kQelInvalidArgument for a null out pointer).
struct ISearchClientGetIndexStatsFuture : IQelUnknown {
    // Slot 3. Writes the number of bins. Checks: null, host, pending. kQelOk.
    virtual QelResult GetBinCount(uint32_t* count) = 0;
    // Slot 4. Record number `index` (0-based): writes to each out pointer that is not null the
    // bin's name (zero-terminated UTF-16 inside the future, valid until the last reference to
    // the future is released; not to be freed), its number of audio items and of indexed ones.
    // Checks: host, pending, then kQelInvalidArgument when `index` is not below the count.
    // kQelOk.
    virtual QelResult GetBinStats(uint32_t index, const char16_t** binName, uint32_t* numAudio,
                                  uint32_t* numIndexed) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClientGetIndexStatsFuture;

protected:
    ~ISearchClientGetIndexStatsFuture() = default;
};

} // namespace Trel
