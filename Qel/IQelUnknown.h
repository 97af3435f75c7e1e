#pragma once

#include "Qel/QelInterfaceTraits.h"
#include "Qel/QelResult.h"
#include "Qel/QelUID.h"

#include <cstdint>

constexpr QelUID IID_IQelUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The base of every interface. Slot order is part of the host ABI: QueryInterface, AddRef,
// Release. The destructor is protected and non-virtual so it takes no slot; objects are only
// ever destroyed through Release.
class IQelUnknown {
public:
    virtual QelResult QueryInterface(const QelUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IQelUnknown() = default;
};
