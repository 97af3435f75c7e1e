#pragma once

#include "Platform/IQelHostString.h"
#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientFindMobFuture = {
    0xADC7F87F, 0xE661, 0x4E3B, {0xB3, 0x7C, 0x6F, 0x6C, 0x55, 0x59, 0x94, 0x1B}};

class ISearchClientFindMobFuture : public IQelUnknown {
public:
    virtual QelResult GetResultCount(uint32_t* count) = 0;                                   // 3
    virtual QelResult GetResult(uint32_t index, uint16_t* kind, IQelHostString** value) = 0; // 4
    virtual QelResult GetQuery(IQelHostString** query) = 0;                                  // 5

protected:
    ~ISearchClientFindMobFuture() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClientFindMobFuture> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClientFindMobFuture};
};
