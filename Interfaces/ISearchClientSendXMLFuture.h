#pragma once

#include "Platform/IQelHostString.h"
#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientSendXMLFuture = {
    0x406C8ED5, 0xA33E, 0x4D15, {0xB7, 0xEC, 0xCC, 0x02, 0xED, 0xF6, 0xCF, 0x48}};

class ISearchClientSendXMLFuture : public IQelUnknown {
public:
    // Hands out the oldest reply not yet taken; 1 when none is left.
    virtual QelResult TakeReply(IQelHostString** reply) = 0; // 3

protected:
    ~ISearchClientSendXMLFuture() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClientSendXMLFuture> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClientSendXMLFuture};
};
