#pragma once

#include "Interfaces/ISearchFuture.h"
#include "Qel/QelCreateInstance.h"
#include "Qel/QelRef.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

// What the typed-future fuzz targets share: the host framework's own host unknown, and the
// worker's side of a request (every reply document handed to SetReplyXML, then completion).

// One host unknown for the whole run, as a host keeps one for its whole life.
IQelUnknown* FuzzHost();

// A new future of the class that `creator` makes, held by its IQelUnknown.
QelRef<IQelUnknown> NewFuture(QelCreateInstanceFn creator);

// Hands each document to the future's SetReplyXML as the worker does (zero-terminated, with
// its size), checks that each call succeeds or refuses an unreadable document, then signals
// completion.
void GiveRepliesAndComplete(IQelUnknown* future, const QList<QByteArray>& documents);

// The result code a typed future may hold after its replies: success, the error reply's code,
// or none set yet.
void CheckTypedResultCode(IQelUnknown* future);

// The module's object count must be back where it was once the future is released.
void CheckNoComponentLeft(uint32_t before);

// The bytes of a host string, checked to be one.
QByteArray HostStringBytes(IQelUnknown* string);
