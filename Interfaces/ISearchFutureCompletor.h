#pragma once

#include "Interfaces/IFutureCompletor.h"

namespace Trel {

constexpr QelUID IID_ISearchFutureCompletor = "6F17DB35-A49B-4F00-92B2-CAF9273BFBC3"_uid;

// The completor side of a search future, slot 10 after IFutureCompletor. The worker keeps one
// for every request waiting for its reply. Threads: as IFutureCompletor.
struct ISearchFutureCompletor : IFutureCompletor {
    // Slot 10: stores the outcome and where it was raised; does not signal completion.
    // The result code becomes `code`, the error description `message` (UTF-8, copied), the
    // file `file` (copied; null empties it) and the line `line`. kQelOk; kQelInvalidArgument,
    // with nothing changed, when `message` is null.
    virtual QelResult SetError(uint32_t code, const char* message, const char* file,
                               uint32_t line) = 0;

protected:
    ~ISearchFutureCompletor() = default;
};

} // namespace Trel

// The completor side is one table: it answers the UID of the interface it derives from too.
template <> struct QelInterfaceTraits<Trel::ISearchFutureCompletor> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchFutureCompletor,
                                       Trel::IID_IFutureCompletor};
};
