#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientSetXMLFutureCompletor = {
    0x708ACE04, 0x06E0, 0x4DE5, {0x9A, 0x06, 0xA3, 0x2D, 0x51, 0x04, 0xDE, 0x80}};

// How the worker hands a typed future each reply document of its request.
class ISearchClientSetXMLFutureCompletor : public IQelUnknown {
public:
    virtual QelResult SetReplyXML(const char* xml, uint32_t length) = 0; // 3

protected:
    ~ISearchClientSetXMLFutureCompletor() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClientSetXMLFutureCompletor> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClientSetXMLFutureCompletor};
};
