#pragma once

#include "Interfaces/IFuture.h"
#include "Platform/IQelHostString.h"

#include <cstdint>

namespace Trel {

constexpr QelUID IID_ISearchFuture = "BEF28B5B-E620-4AC2-9566-9F214077538F"_uid;

// A search request's future, slots 13 to 15 after IFuture: what every request operation of
// ISearchClient hands out, with one reference that the caller owns. The future keeps the host
// unknown (with a reference) to make host strings. A typed request's future also answers its
// typed interface (ISearchClientFindMobFuture and the like) through QueryInterface.
// Threads: as IFuture.
struct ISearchFuture : IFuture {
    // Slot 13. Hands the error description (UTF-8) and the file name where it was raised out as
    // new host strings, one reference each, owned by the caller; writes the line. Each out
    // pointer may be null, and is then skipped (all three null: kQelOk, nothing made). Results:
    // kQelOk; kQelNotComplete while pending; kQelNoHostUnknown when the future keeps no host
    // unknown; kQelFailed when the host unknown answers IID_IQelObjectCreator without a pointer;
    // the host's own failure from QueryInterface, CreateObject or SetText, unchanged (a message
    // string made before a failure for the file stays with the caller); kQelUnexpected for any
    // other failure inside.
    virtual QelResult GetErrorInfo(IQelHostString** message, IQelHostString** file,
                                   uint32_t* line) = 0;
    // Slot 14. Whether Cancel was called. Any state.
    virtual bool IsCancelRequested() = 0;
    // Slot 15. Milliseconds since the future was made. Any state.
    virtual int64_t GetElapsedTime() = 0;

protected:
    ~ISearchFuture() = default;
};

} // namespace Trel

// The future side is one table: it answers the UIDs of the interfaces it derives from too.
template <> struct QelInterfaceTraits<Trel::ISearchFuture> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchFuture, Trel::IID_IFuture,
                                       Trel::IID_IRequestPrecondition};
};
