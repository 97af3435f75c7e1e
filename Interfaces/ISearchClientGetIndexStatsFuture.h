#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientGetIndexStatsFuture = {
    0x0AF3A81C, 0x2B55, 0x4125, {0x82, 0xB3, 0x87, 0x4B, 0x1F, 0x78, 0x99, 0x8C}};

class ISearchClientGetIndexStatsFuture : public IQelUnknown {
public:
    virtual QelResult GetBinCount(uint32_t* count) = 0; // 3
    virtual QelResult GetBinStats(uint32_t index, const char16_t** binName, uint32_t* numAudio,
                                  uint32_t* numIndexed) = 0; // 4

protected:
    ~ISearchClientGetIndexStatsFuture() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClientGetIndexStatsFuture> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClientGetIndexStatsFuture};
};
