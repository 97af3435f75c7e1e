#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelSingleton = {
    0x645D4784, 0x5606, 0x3461, {0xA0, 0xBF, 0x56, 0xFC, 0xDF, 0x67, 0xBA, 0x86}};

// The framework's interface of a singleton component: a state word the host sets and reads.
class IQelSingleton : public IQelUnknown {
public:
    virtual uint32_t GetSingletonState() = 0;
    virtual QelResult SetSingletonStateTwo() = 0;
    virtual QelResult SetSingletonStateFour() = 0;

protected:
    ~IQelSingleton() = default;
};

template <> struct QelInterfaceTraits<IQelSingleton> {
    static constexpr QelUID kIids[] = {IID_IQelSingleton};
};
