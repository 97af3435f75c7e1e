#pragma once

#include "Qel/CQelUnknown.h"
#include "Qel/QelCreateInstance.h"
#include "Qel/QelInterfaceTraits.h"
#include "Qel/QelRef.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace QelComponentDetail {

// A class line's entry is an interface, or an implementation base that names its interfaces.
template <class Entry, class = void> struct Expand { using Type = QelInterfaceList<Entry>; };
template <class Entry> struct Expand<Entry, std::void_t<typename Entry::QelInterfaces>> {
    using Type = typename Entry::QelInterfaces;
};

template <class... Lists> struct Concat { using Type = QelInterfaceList<>; };
template <class... A> struct Concat<QelInterfaceList<A...>> {
    using Type = QelInterfaceList<A...>;
};
template <class... A, class... B, class... Rest>
struct Concat<QelInterfaceList<A...>, QelInterfaceList<B...>, Rest...> {
    using Type = typename Concat<QelInterfaceList<A..., B...>, Rest...>::Type;
};

template <class I> constexpr std::size_t UidCount() {
    return std::size(QelInterfaceTraits<I>::kIids);
}

template <class I> bool Answers(const QelUID& iid, std::size_t depth) {
    return depth < UidCount<I>() && QelInterfaceTraits<I>::kIids[depth] == iid;
}

// The interface of `self` that answers `iid`, or null. The UIDs are asked level by level: every
// interface's own UID in class-line order, then every first inherited UID, and so on; the first
// match wins.
template <class Self, class... I>
IQelUnknown* Find(Self* self, const QelUID& iid, QelInterfaceList<I...>) {
    constexpr std::size_t kDeepest = std::max({UidCount<I>()...});
    for (std::size_t depth = 0; depth < kDeepest; ++depth) {
        IQelUnknown* answer = nullptr;
        static_cast<void>(
            ((Answers<I>(iid, depth) && (answer = static_cast<I*>(self)) != nullptr) || ...));
        if (answer) {
            return answer;
        }
    }
    return nullptr;
}

} // namespace QelComponentDetail

// The frame of a component: `class C : public QelComponent<C, IA, IB>` makes C derive, in this
// order, from IA, IB and CQelUnknown (the order is the binary layout the host sees), and gives it
// its creator (C::Create), the forwarding of every interface's IQelUnknown slots to the
// controlling unknown, and the lookup of its class line. The lookup rejects a null out pointer,
// answers each interface's UIDs (QelInterfaceTraits) level by level, then leaves IQelUnknown,
// the identity, to CQelUnknown. An entry may be an implementation base that names its own
// interfaces (QelInterfaceList). C still overrides InitializeInstance where it needs the host.
template <class Derived, class... Entries>
class QelComponent : public Entries..., public CQelUnknown {
public:
    using Interfaces = typename QelComponentDetail::Concat<
        typename QelComponentDetail::Expand<Entries>::Type...>::Type;

    // Classes that are never aggregated construct the frame with a null outer unknown.
    explicit QelComponent(IQelUnknown* outer) : CQelUnknown(outer) {}

    static QelResult Create(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out) {
        return QelCreateInstance<Derived>(host, outer, iid, out);
    }

    // One final overrider serves the IQelUnknown slots of every interface table.
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return m_ControllingUnknown->QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return m_ControllingUnknown->AddRef(); }
    uint32_t Release() override { return m_ControllingUnknown->Release(); }

    QelResult InternalQueryInterface(const QelUID& iid, void** out) override {
        if (!out) {
            return kQelInvalidArgument;
        }
        if (IQelUnknown* answer = QelComponentDetail::Find(this, iid, Interfaces{})) {
            return HandOut(answer, out);
        }
        return CQelUnknown::InternalQueryInterface(iid, out);
    }
};

// The InitializeInstance of a component that keeps the host unknown: a null host is refused;
// the host already kept changes nothing; another one is kept with a reference, and the one kept
// before is released.
inline QelResult QelKeepHostUnknown(IQelUnknown* host, QelRef<IQelUnknown>* kept) {
    if (!host) {
        return kQelInvalidArgument;
    }
    if (host != kept->get()) {
        *kept = QelRef<IQelUnknown>(host);
    }
    return kQelOk;
}
