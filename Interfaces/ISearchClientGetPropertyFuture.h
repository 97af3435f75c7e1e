#pragma once

#include "Platform/IQelHostString.h"
#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientGetPropertyFuture = {
    0xE39A72B0, 0xB5E1, 0x411E, {0x8F, 0x83, 0x0D, 0x70, 0xA7, 0xBF, 0x92, 0xE0}};

class ISearchClientGetPropertyFuture : public IQelUnknown {
public:
    virtual QelResult GetValueCount(uint32_t* count) = 0;                  // 3
    virtual QelResult GetValue(IQelHostString** value, int32_t index) = 0; // 4
    virtual QelResult GetPropertyName(IQelHostString** name) = 0;          // 5

protected:
    ~ISearchClientGetPropertyFuture() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClientGetPropertyFuture> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClientGetPropertyFuture};
};
