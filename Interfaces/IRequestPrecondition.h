#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_IRequestPrecondition = {
    0x533127E4, 0x4C58, 0x483C, {0x9D, 0xB5, 0xBA, 0x72, 0x20, 0xD9, 0x1F, 0x01}};

// Something a request can wait for: the first slot of every future's table, so a future can
// stand as the precondition of something else. A future answers this UID with the same pointer
// as IID_ISearchFuture. Threads: any thread; never blocks.
class IRequestPrecondition : public IQelUnknown {
public:
    // Slot 3. 1 when satisfied (the future is complete), else 0.
    virtual uint32_t IsSatisfied() = 0;

protected:
    ~IRequestPrecondition() = default;
};

} // namespace Trel
