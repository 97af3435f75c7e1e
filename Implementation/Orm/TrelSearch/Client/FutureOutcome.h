#pragma once

#include "Interfaces/IFutureCompletor.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"
#include "Qel/QelRef.h"
#include "Qel/QelResult.h"

namespace TrelImpl {

// How the worker's pieces settle a request's future: the outcome is stored first and the
// completion signalled last, so a waiter that wakes finds it in place.

// The future's completor; a failed lookup throws its code, a null answer kQelNullPointer.
QelRef<Trel::ISearchFutureCompletor> SearchCompletorOf(Trel::ISearchFuture* future);

void CompleteWith(Trel::IFutureCompletor* completor, QelResult code);

void FailWith(Trel::ISearchFutureCompletor* completor, QelResult code, const char* message,
              const char* file, int line);

} // namespace TrelImpl
