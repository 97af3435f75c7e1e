#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelObjectCreator = {
    0x382B6A96, 0x7FD0, 0x11D6, {0xBC, 0xFE, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};

// The host's object creator, reached through the host unknown.
class IQelObjectCreator : public IQelUnknown {
public:
    // Makes a host object of class `classId` and returns its interface `iid` with one reference.
    virtual QelResult CreateObject(const QelUID& classId, IQelUnknown* outer, const QelUID& iid,
                                   void** out) = 0;

protected:
    ~IQelObjectCreator() = default;
};
