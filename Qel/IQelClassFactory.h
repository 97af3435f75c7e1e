#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelClassFactory = "80996EEE-7FCF-11D6-ACA8-00306542A024"_uid;

// Makes components of one class. The host obtains one from QelGetClassFactory (the string
// list) or from its registrar after QelStartup (the search client factory). Threads: any thread,
// concurrently. A class factory is never aggregated, and keeps the module from unloading while
// it is alive (QelCanUnloadNow counts it).
struct IQelClassFactory : IQelUnknown {
    // Slot 3. Makes a new component, initialised with the host unknown `host` (which it may keep
    // with a reference of its own), and writes its interface `iid` to `*out` with one reference,
    // which the caller owns. `outer`, when not null, is the unknown of an object that aggregates
    // the new one; the caller must then ask for IID_IQelUnknown and receives the inner unknown.
    // Checks, in order: kQelUnexpected when the factory has no creator; kQelInvalidArgument when
    // `host` or `out` is null; then `*out` is set to null; kQelNoAggregation when `outer` is set
    // and `iid` is not IID_IQelUnknown. Otherwise the creator's result: kQelOk,
    // kQelOutOfMemory, kQelInvalidArgument, kQelNoInterface when the class has no interface
    // `iid` (nothing is left alive).
    virtual QelResult CreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                     void** out) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_IQelClassFactory;

protected:
    ~IQelClassFactory() = default;
};
