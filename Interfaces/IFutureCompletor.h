#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_IFutureCompletor = {
    0xA3762389, 0xEF7A, 0x45EE, {0xA6, 0xC8, 0xF5, 0xA6, 0x5B, 0xA4, 0x16, 0xA7}};

// The completing side of a future, slots 3 to 9 (the table continues in
// ISearchFutureCompletor).
class IFutureCompletor : public IQelUnknown {
public:
    virtual void SetRequestId(uint32_t id) = 0;                                        // 3
    virtual void SignalCompletion() = 0;                                               // 4
    virtual void SetStatusInfo(uint32_t first, uint32_t second, const char* text) = 0; // 5
    virtual void SetErrorLocation(const char* file, uint32_t line) = 0;                // 6
    virtual void SetResultCode(uint32_t code) = 0;                                     // 7
    virtual QelResult ResetCompletion() = 0;                                           // 8
    virtual void UnblockReset() = 0;                                                   // 9

protected:
    ~IFutureCompletor() = default;
};

} // namespace Trel
