#pragma once

#include "Interfaces/ISearchFuture.h"
#include "Qel/QelRef.h"

#include <QByteArray>

#include <cstdint>

namespace TrelImpl {

// One request waiting in the worker's queue: its future (one reference per copy) and its
// complete request document (copies share the bytes).
class ClientMessage {
public:
    // Takes a document that is already built, without copying its bytes.
    ClientMessage(Trel::ISearchFuture* request, QByteArray document);

    QelRef<Trel::ISearchFuture> future;
    QByteArray data;
    // Queued under an id that an earlier request was already waiting on: replies under the id
    // go to that request, so this one is completed as soon as it is written. Set by the queue.
    bool sharesPendingId = false;
};

} // namespace TrelImpl
