#pragma once

#include "Interfaces/IFuture.h"
#include "Platform/IQelHostString.h"

#include <cstdint>

namespace Trel {

constexpr QelUID IID_ISearchFuture = {
    0xBEF28B5B, 0xE620, 0x4AC2, {0x95, 0x66, 0x9F, 0x21, 0x40, 0x77, 0x53, 0x8F}};

// A search request's future, slots 13 to 15 after IFuture.
class ISearchFuture : public IFuture {
public:
    virtual QelResult GetErrorInfo(IQelHostString** message, IQelHostString** file,
                                   uint32_t* line) = 0; // 13
    virtual bool IsCancelRequested() = 0;               // 14
    virtual int64_t GetElapsedTime() = 0;               // 15

protected:
    ~ISearchFuture() = default;
};

} // namespace Trel

// The future side is one table: it answers the UIDs of the interfaces it derives from too.
template <> struct QelInterfaceTraits<Trel::ISearchFuture> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchFuture, Trel::IID_IFuture,
                                       Trel::IID_IRequestPrecondition};
};
