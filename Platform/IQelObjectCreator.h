#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelObjectCreator = "382B6A96-7FD0-11D6-BCFE-00306542A024"_uid;

// The host's object creator, reached through the host unknown.
// The plug-in asks the host unknown for it (QueryInterface, IID_IQelObjectCreator) whenever it
// needs a host object and releases it at once afterwards; an answer of success without a
// pointer is treated as a failure. The host implements it; any thread may call it.
struct IQelObjectCreator : IQelUnknown {
    // Makes a host object of class `classId` and returns its interface `iid` with one reference.
    // Slot 3. The plug-in passes no outer unknown, and asks for the host string
    // (CLSID_QelHostString) and the two descriptions of QelRegisterPlugin and
    // QelRegisterComponent. A failure is passed on to the plug-in's caller unchanged.
    virtual QelResult CreateObject(const QelUID& classId, IQelUnknown* outer, const QelUID& iid,
                                   void** out) = 0;

protected:
    ~IQelObjectCreator() = default;
};
