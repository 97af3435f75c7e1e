#pragma once

#include "Qel/QelUID.h"

// What a component answers for one interface of its class line (QelComponent): `kIids`, the
// interface's own UID first, then the UIDs of the interfaces it derives from that it also
// answers to, nearest first. An interface that answers its own UID only says so with a member,
// `static constexpr QelUID kUID`; one that also answers inherited UIDs specialises this
// template beside its declaration (ISearchFuture.h). IQelUnknown has no `kUID`, so an interface
// that says neither cannot enter a class line; one derived from an interface with a `kUID` must
// say its own, or it would answer its base's.
template <class I> struct QelInterfaceTraits {
    static constexpr QelUID kIids[] = {I::kUID};
};

// A list of interfaces. An implementation base that itself implements interfaces names them as
// `using QelInterfaces = QelInterfaceList<...>;`, and a class line that lists the base answers
// them all.
template <class... I> struct QelInterfaceList {};
