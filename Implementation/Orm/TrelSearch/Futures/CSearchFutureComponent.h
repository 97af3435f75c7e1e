#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureBase.h"
#include "Qel/QelComponent.h"

namespace TrelImpl {

// The frame of every future class. The bases are, in this order, `Typed...` (a typed future's
// own interface and the XML completor), CSearchFutureBase and CQelUnknown; the lookup answers
// them in that order, the future base's five UIDs among them. Every future keeps the host
// unknown with one reference.
template <class Derived, class... Typed>
class CSearchFutureComponent : public QelComponent<Derived, Typed..., CSearchFutureBase> {
    using Frame = QelComponent<Derived, Typed..., CSearchFutureBase>;

public:
    explicit CSearchFutureComponent(IQelUnknown* outer) : Frame(outer) {}

    QelResult InitializeInstance(IQelUnknown* host) override { return this->KeepHostUnknown(host); }
};

} // namespace TrelImpl
