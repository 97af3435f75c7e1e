#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureBase.h"
#include "Qel/CQelUnknown.h"

namespace TrelImpl {

// The plain future: requests whose replies carry no payload (initialisation, shutdown, actions,
// property and host-bin settings). Threads: as CSearchFutureBase.
class CSearchFuture : public CSearchFutureBase, public CQelUnknown {
public:
    static constexpr const char* kClassName = "CSearchFuture";

    explicit CSearchFuture(IQelUnknown* outer);

    QEL_FORWARD_UNKNOWN

    QelResult InitializeInstance(IQelUnknown* host) override;
    QelResult InternalQueryInterface(const QelUID& iid, void** out) override;
};

QelResult CreateSearchFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out);

} // namespace TrelImpl
