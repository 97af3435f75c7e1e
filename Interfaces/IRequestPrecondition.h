#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_IRequestPrecondition = "533127E4-4C58-483C-9DB5-BA7220D91F01"_uid;

// Something a request can wait for: the first slot of every future's table, so a future can
// stand as the precondition of something else. A future answers this UID with the same pointer
// as IID_ISearchFuture. Threads: any thread; never blocks.
struct IRequestPrecondition : IQelUnknown {
    // Slot 3. 1 when satisfied (the future is complete), else 0.
    virtual uint32_t IsSatisfied() = 0;

protected:
    ~IRequestPrecondition() = default;
};

} // namespace Trel
