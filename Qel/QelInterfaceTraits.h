#pragma once

#include "Qel/QelUID.h"

// What a component answers for one interface of its class line (QelComponent): `kIids`, the
// interface's own UID first, then the UIDs of the interfaces it derives from that it also
// answers to, nearest first. Each interface says this once, beside its declaration. There is
// no default, so an interface whose UIDs were never said cannot enter a class line.
template <class I> struct QelInterfaceTraits;

// A list of interfaces. An implementation base that itself implements interfaces names them as
// `using QelInterfaces = QelInterfaceList<...>;`, and a class line that lists the base answers
// them all.
template <class... I> struct QelInterfaceList {};
