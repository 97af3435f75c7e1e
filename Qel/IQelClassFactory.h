#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelClassFactory = {
    0x80996EEE, 0x7FCF, 0x11D6, {0xAC, 0xA8, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};

class IQelClassFactory : public IQelUnknown {
public:
    virtual QelResult CreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                     void** out) = 0;

protected:
    ~IQelClassFactory() = default;
};

template <> struct QelInterfaceTraits<IQelClassFactory> {
    static constexpr QelUID kIids[] = {IID_IQelClassFactory};
};
