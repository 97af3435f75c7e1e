#pragma once

#include "Platform/IQelHostString.h"
#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientGetPropertyFuture = "E39A72B0-B5E1-411E-8F83-0D70A7BF92E0"_uid;

// The values of a property (ISearchClient::GetProperty), reached by QueryInterface on the
// request's future: the values of the completed reply, in reply order, empty ones included.
//
// Threads: any host thread, concurrently; values can be read while the request is pending
// (the list only grows). Texts come out as new host strings (UTF-8), one reference each, owned
// by the caller; a hand-out fails with kQelNullPointer when the host unknown gives no object
// creator, and with the host's own failure from CreateObject or SetText, unchanged.
struct ISearchClientGetPropertyFuture : IQelUnknown {
    // Slot 3. Writes the number of values. kQelOk; kQelInvalidArgument when `count` is null;
    // kQelNoHostUnknown without a host unknown; kQelNotComplete while pending (although
    // GetValue already answers).
    virtual QelResult GetValueCount(uint32_t* count) = 0;
    // Slot 4. Hands value number `index` (0-based) out into `*value`. Any state. kQelOk, or the
    // hand-out's result; kQelOk with nothing written while there are no values;
    // kQelInvalidArgument when `value` is null; kQelNoHostUnknown without a host unknown;
    // kQelIndexOutOfRange when `index`, taken as unsigned, is past the last value.
    virtual QelResult GetValue(IQelHostString** value, int32_t index) = 0;
    // Slot 5. Hands the property's name out into `*name`. Any state. kQelInvalidArgument when
    // `name` is null; kQelNoHostUnknown without a host unknown; else the hand-out's result.
    virtual QelResult GetPropertyName(IQelHostString** name) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClientGetPropertyFuture;

protected:
    ~ISearchClientGetPropertyFuture() = default;
};

} // namespace Trel
