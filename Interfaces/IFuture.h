#pragma once

#include "Interfaces/IRequestPrecondition.h"

namespace Trel {

constexpr QelUID IID_IFuture = {
    0x737C3BF2, 0xEC26, 0x49E1, {0x89, 0x96, 0x26, 0x1E, 0xB1, 0xD9, 0x98, 0xAB}};

// The outcome of a request, slots 4 to 12 (the table continues in ISearchFuture).
class IFuture : public IRequestPrecondition {
public:
    virtual uint32_t GetRequestId() = 0;                  // 4
    virtual QelResult Cancel() = 0;                       // 5
    virtual QelResult Wait() = 0;                         // 6
    virtual QelResult WaitFor(uint32_t milliseconds) = 0; // 7
    virtual QelResult CheckCompletion() = 0;              // 8
    virtual QelResult GetStatusInfo(uint32_t* first, uint32_t* second,
                                    const char** text) = 0;                    // 9
    virtual QelResult GetResultCode() = 0;                                     // 10
    virtual QelResult GetErrorLocation(const char** file, uint32_t* line) = 0; // 11
    virtual QelResult IsResetBlocked(uint32_t* blocked) = 0;                   // 12

protected:
    ~IFuture() = default;
};

} // namespace Trel
