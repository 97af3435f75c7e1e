#pragma once

#include "Interfaces/ISearchClient.h"

namespace Trel {

constexpr QelUID IID_ISearchClientFactory = "EBA6589E-79BF-4D97-BB9A-854C7FB27559"_uid;

// Makes search clients. The host obtains a factory from its registrar after QelStartup: the
// registered ready-made instance, or a new one from the registered class factory; all behave
// alike. A factory is never aggregated. It keeps the host unknown it was made with, and every
// client it makes keeps that host unknown too, so a client may outlive its factory.
//
// Threads: any host thread, concurrently; calls are independent of each other.
struct ISearchClientFactory : IQelUnknown {
    // Slot 3. Makes a new search client for indexer kind `kind` (1 the bin indexer, 2 the
    // phonetic indexer, 3 the search service), in state NotInitialized, and writes it to `*out`
    // with one reference, which the caller owns. Every call makes a distinct client.
    // kQelOk; kQelInvalidArgument, with `*out` untouched, when `out` is null or `kind` is not
    // 1, 2 or 3; kQelOutOfMemory, with `*out` null, when the client cannot be allocated.
    virtual QelResult CreateSearchClient(int32_t kind, ISearchClient** out) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClientFactory;

protected:
    ~ISearchClientFactory() = default;
};

} // namespace Trel
