#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelSingleton = "645D4784-5606-3461-A0BF-56FCDF67BA86"_uid;

// The framework's interface of a singleton component: a state word the host sets and reads.
// The search client factory answers it. The word means something to the host only: it changes
// nothing in the component's own behaviour. Threads: any thread; each call reads or writes the
// whole word at once.
struct IQelSingleton : IQelUnknown {
    // Slot 3. The state last set: 0 on a new component, else 2 or 4.
    virtual uint32_t GetSingletonState() = 0;
    // Slot 4. Sets the state to 2; always kQelOk.
    virtual QelResult SetSingletonStateTwo() = 0;
    // Slot 5. Sets the state to 4; always kQelOk.
    virtual QelResult SetSingletonStateFour() = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_IQelSingleton;

protected:
    ~IQelSingleton() = default;
};
