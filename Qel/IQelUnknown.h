#pragma once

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

// Every interface of a component forwards the three IQelUnknown slots to the controlling
// unknown; one final override in the concrete class serves all its interface tables.
#define QEL_FORWARD_UNKNOWN                                                                        \
    QelResult QueryInterface(const QelUID& iid, void** out) override {                             \
        return m_ControllingUnknown->QueryInterface(iid, out);                                     \
    }                                                                                              \
    uint32_t AddRef() override {                                                                   \
        return m_ControllingUnknown->AddRef();                                                     \
    }                                                                                              \
    uint32_t Release() override {                                                                  \
        return m_ControllingUnknown->Release();                                                    \
    }
