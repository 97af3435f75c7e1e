#pragma once

#include "Qel/IQelClassFactory.h"
#include "Qel/IQelUnknown.h"

constexpr QelUID IID_IQelComponentRegistrar = "C965741F-39A9-3707-BA90-9C3E1F163F6A"_uid;

// The host's component registrar. The plug-in calls slots 5 and 6; slots 3 and 4 are how the
// host itself obtains and drops what was registered.
// The plug-in reaches it through the host unknown in QelStartup; a host unknown that does not
// answer IID_IQelComponentRegistrar gets nothing registered. The registrar keeps its own
// reference to what is registered, and the module cannot unload while it does.
struct IQelComponentRegistrar : IQelUnknown {
    // Slot 3: a new or the singleton instance of `componentId`, as interface `iid`.
    virtual QelResult CreateComponentInstance(const QelUID& componentId, const QelUID& iid,
                                              void** out) = 0;
    // Slot 4: releases every registered factory and instance.
    virtual QelResult UnregisterAll() = 0;
    // Slot 5. Registers `factory` for a component; the registrar takes its own reference.
    // A failure ends QelStartup with that result.
    virtual QelResult RegisterClassFactory(const QelUID& componentId, const QelUID& classId,
                                           IQelClassFactory* factory) = 0;
    // Slot 6. Registers the ready-made `instance` of a component; the registrar takes its own
    // reference. A failure ends QelStartup with that result.
    virtual QelResult RegisterSingletonInstance(const QelUID& componentId, const QelUID& classId,
                                                IQelUnknown* instance) = 0;

protected:
    ~IQelComponentRegistrar() = default;
};
