#pragma once

#include "Interfaces/ISearchFuture.h"
#include "Qel/QelCreateInstance.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "fuzz/FuzzInput.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>

// What the typed-future fuzz targets share: the host framework's own host unknown, and the
// worker's side of a request (every reply document handed to SetReplyXML, then completion).

// The most reply documents one input gives a typed-future target.
constexpr int kMaxReplyDocuments = 16;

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

// One input through one typed future, as the worker and then a host use it: the future that
// `creator` makes, asked for `Typed` under its UID, is given what its request set (`prepare`, when
// there is one), then the documents and its completion (GiveRepliesAndComplete); its result code
// is checked and `read` reads back what a host reads. Once the future is released, no component
// may be left.
template <class Typed>
void FuzzTypedFuture(QelCreateInstanceFn creator, const QList<QByteArray>& documents,
                     const std::function<void(Typed*)>& read,
                     const std::function<void(Typed*)>& prepare = {}) {
    const uint32_t before = GetObjectCount();
    {
        QelRef<IQelUnknown> future = NewFuture(creator);
        QelRef<Typed> typed = future.query<Typed>(Typed::kUID);
        FuzzCheck(bool(typed), "the future answers its typed interface");
        if (prepare) {
            prepare(typed.get());
        }
        GiveRepliesAndComplete(future.get(), documents);
        CheckTypedResultCode(future.get());
        read(typed.get());
    }
    CheckNoComponentLeft(before);
}
