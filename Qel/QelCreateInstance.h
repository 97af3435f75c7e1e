#pragma once

#include "Qel/CQelUnknown.h"
#include "Qel/QelModule.h"

#include <new>
#include <typeinfo>
#include <utility>

// Signature shared by every creator function of the plug-in.
using QelCreateInstanceFn = QelResult (*)(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                          void** out);

// The one creation pattern, behind every creator and the class factory's own creation: allocate
// without throwing, construct with `args`, hold a reference while `initialize` runs, destroy at
// once on failure, count the live object, then hand out `iid` and let go, so the caller receives
// the only reference (or, when the lookup fails, the release deletes the object and *out stays
// null). A throwing constructor frees the memory (the nothrow new-expression does that) and the
// exception passes on.
template <class T, class Initialize, class... Args>
QelResult QelCreateComponent(const QelUID& iid, void** out, Initialize initialize, Args&&... args) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) {
        return kQelOutOfMemory;
    }
    CQelUnknown* base = object;
    base->InternalAddRef();
    const QelResult init = initialize(*base);
    if (QelFailed(init)) {
        delete base;
        return init;
    }
    QelLiveObjects::Created(typeid(T));
    const QelResult lookup = base->InternalQueryInterface(iid, out);
    base->InternalRelease();
    return lookup;
}

// The creator of class T: constructed with the outer unknown (classes that are never
// aggregated ignore it) and initialised with the host unknown.
template <class T>
QelResult QelCreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out) {
    return QelCreateComponent<T>(
        iid, out, [host](CQelUnknown& object) { return object.InitializeInstance(host); }, outer);
}
