#pragma once

#include "Qel/CQelUnknown.h"
#include "Qel/QelModule.h"

#include <new>
#include <typeinfo>

// Signature shared by every creator function of the plug-in.
using QelCreateInstanceFn = QelResult (*)(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                          void** out);

// The one creation pattern behind every creator: allocate without throwing, construct with the
// outer unknown (classes that are never aggregated ignore it), hold a reference while
// InitializeInstance runs, destroy at once on failure, then hand out `iid` and let go, so the
// caller receives the only reference. A throwing constructor frees the memory (the nothrow
// new-expression does that) and the exception passes on.
template <class T>
QelResult QelCreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    T* object = new (std::nothrow) T(outer);
    if (!object) {
        return kQelOutOfMemory;
    }
    CQelUnknown* base = object;
    base->InternalAddRef();
    const QelResult init = base->InitializeInstance(host);
    if (QelFailed(init)) {
        delete base;
        return init;
    }
    QelLiveObjects::Created(typeid(T), T::kClassName);
    const QelResult lookup = base->InternalQueryInterface(iid, out);
    base->InternalRelease();
    return lookup;
}
