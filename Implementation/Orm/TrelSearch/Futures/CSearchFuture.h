#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureComponent.h"

namespace TrelImpl {

// The plain future: requests whose replies carry no payload (initialisation, shutdown, actions,
// property and host-bin settings). Threads: as CSearchFutureBase.
class CSearchFuture : public CSearchFutureComponent<CSearchFuture> {
public:
    using CSearchFutureComponent::CSearchFutureComponent;
};

QelResult CreateSearchFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out);

} // namespace TrelImpl
