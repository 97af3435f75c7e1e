#include "Implementation/Orm/TrelSearch/Client/FutureOutcome.h"

namespace TrelImpl {

QelRef<Trel::ISearchFutureCompletor> SearchCompletorOf(Trel::ISearchFuture* future) {
    return QelQueryOrThrow<Trel::ISearchFutureCompletor>(future, Trel::IID_ISearchFutureCompletor);
}

void CompleteWith(Trel::IFutureCompletor* completor, QelResult code) {
    completor->SetResultCode(static_cast<uint32_t>(code));
    completor->SignalCompletion();
}

void FailWith(Trel::ISearchFutureCompletor* completor, QelResult code, const char* message,
              const char* file, int line) {
    completor->SetError(static_cast<uint32_t>(code), message, file, static_cast<uint32_t>(line));
    completor->SignalCompletion();
}

} // namespace TrelImpl
