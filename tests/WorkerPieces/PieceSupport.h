#pragma once

#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"
#include "Interfaces/ISearchFuture.h"
#include "Qel/QelCreateInstance.h"
#include "Qel/QelRef.h"

#include <QByteArray>

#include <cstdint>

namespace TrelPieces {

// A future of the class `creator` makes, on the host framework's own host unknown.
QelRef<Trel::ISearchFuture> NewFuture(QelCreateInstanceFn creator);
// A plain future whose request id is `id`.
QelRef<Trel::ISearchFuture> NewFutureWithId(uint32_t id, QelCreateInstanceFn creator = nullptr);

bool IsComplete(Trel::ISearchFuture* future);
// The error description the future hands out.
QByteArray ErrorText(Trel::ISearchFuture* future);

// A request of `bytes` document bytes for `future`.
TrelImpl::ClientMessage Request(Trel::ISearchFuture* future, int bytes = 10);

} // namespace TrelPieces
