#pragma once

#include "Qel/QelInterfaceTraits.h"
#include "Qel/QelResult.h"
#include "Qel/QelUID.h"

#include <cstdint>

constexpr QelUID IID_IQelUnknown = "00000000-0000-0000-C000-000000000046"_uid;

// The base of every interface. Slot order is part of the host ABI: QueryInterface, AddRef,
// Release. The destructor is protected and non-virtual so it takes no slot; objects are only
// ever destroyed through Release. Interfaces are declared as structs: every slot is public, only
// the destructor is not.
//
// What holds for every interface of the plug-in (the headers in Interfaces/ say only where an
// operation differs):
// - Threads: any thread may call any operation at any time, also several threads at once on one
//   object. No operation blocks except where its comment says it waits.
// - Results: QelResult, tested by its sign (QelFailed / QelSucceeded). An operation with an out
//   pointer rejects a null one with kQelInvalidArgument before anything else it checks, sets
//   `*out` to null, and writes it only on success.
// - Ownership: an interface pointer handed out carries one reference, which the caller owns and
//   ends with Release. Interface pointers passed in are borrowed for the call; the callee takes
//   its own reference if it keeps one. Texts passed in are copied before the call returns.
struct IQelUnknown {
    // Slot 0. Writes to `*out` the object's interface named `iid`, with one reference, and returns
    // kQelOk; kQelNoInterface, with `*out` null, when the object has no such interface;
    // kQelInvalidArgument when `out` is null. Asking any interface of one object for
    // IID_IQelUnknown always yields the same pointer: the object's identity.
    virtual QelResult QueryInterface(const QelUID& iid, void** out) = 0;
    // Slot 1. Takes one reference; returns the new count (for diagnostics only: another thread
    // may change it at once).
    virtual uint32_t AddRef() = 0;
    // Slot 2. Ends one reference; the call that ends the last destroys the object and returns 0.
    // No pointer to the object, or to a text it handed out, may be used after that.
    virtual uint32_t Release() = 0;

protected:
    ~IQelUnknown() = default;
};
