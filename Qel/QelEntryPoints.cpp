// The module's six exports. Every host object obtained here is held by a QelRef, so each
// early return and each exception releases it; nothing is remembered between calls.

#include "Qel/QelEntryPoints.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"
#include "Implementation/Orm/TrelSearch/Client/LogCategories.h"
#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelComponentRegistrar.h"
#include "Platform/IQelObjectCreator.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/QelCaught.h"
#include "Qel/QelExport.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "Qel/TrelSearchClientComponents.h"

#include <QtDebug>

#include <iterator>
#include <type_traits>

namespace {

// How the host obtains a component's instances.
enum class Served {
    RegisteredClassFactory, // QelStartup registers a class factory around the creator
    RegisteredInstance,     // QelStartup registers one instance that the creator makes
    ClassFactory,           // QelGetClassFactory hands out a class factory around the creator
};

struct ComponentRow {
    QelUID componentId;
    QelUID classId;
    const char16_t* name;
    Served served;
    QelCreateInstanceFn creator;
};

// The components the module describes, by index. QelStartup registers them in this order.
constexpr ComponentRow kComponents[] = {
    {kSearchClientFactoryComponentId, kSearchClientFactoryClassId, kSearchClientFactoryName,
     Served::RegisteredClassFactory, TrelImpl::CSearchClientFactory::Create},
    {kSearchClientFactorySingletonComponentId, kSearchClientFactorySingletonClassId,
     kSearchClientFactoryName, Served::RegisteredInstance, TrelImpl::CSearchClientFactory::Create},
    {kSearchStringListComponentId, kSearchStringListClassId, kSearchStringListName,
     Served::ClassFactory, TrelImpl::CSearchStringList::Create},
};
constexpr uint32_t kComponentCount = static_cast<uint32_t>(std::size(kComponents));

constexpr uint32_t kPluginFirst = 1;
constexpr uint32_t kPluginSecond = 0;
constexpr uint32_t kPluginThird = kComponentCount;
constexpr uint32_t kPluginFourth = 1;
constexpr uint32_t kComponentFirst = 1;
constexpr uint32_t kComponentSecond = 0;
constexpr unsigned kLiveReportSize = 512;

// A failed host call ends the entry point with that call's own result.
void ThrowIfFailed(QelResult result) {
    if (QelFailed(result)) {
        throw result;
    }
}

template <class T> void ThrowIfNull(const QelRef<T>& ref) {
    if (!ref) {
        throw kQelNullPointer;
    }
}

// No exception may cross into the host.
template <class Body> QelResult Guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return QelCaughtResult();
    }
}

template <class I>
QelRef<I> CreateHostObject(IQelUnknown* host, const QelUID& classId, const QelUID& iid) {
    QelRef<IQelObjectCreator> creator =
        QelQueryOrThrow<IQelObjectCreator>(host, IID_IQelObjectCreator);
    QelRef<I> object;
    ThrowIfFailed(creator->CreateObject(classId, nullptr, iid, object.putVoid()));
    ThrowIfNull(object);
    return object;
}

void DescribePlugin(IQelPluginDescription* description) {
    ThrowIfFailed(description->DefinePlugin(kTrelSearchPluginId, kPluginFirst, kPluginSecond,
                                            kTrelSearchPluginName, kTrelSearchVendorId,
                                            kTrelSearchVendorName, kPluginThird, kPluginFourth));
    ThrowIfFailed(description->SetPluginAttribute(
        kTrelSearchComponentsAttributeId, kTrelSearchComponentsAttributeType,
        kTrelSearchComponentsAttributeText, kTrelSearchComponentsAttributeValue));
}

void DescribeComponent(IQelComponentDescription* description, const ComponentRow& row) {
    ThrowIfFailed(description->DefineComponent(row.componentId, kTrelSearchComponentTypeId,
                                               kComponentFirst, kComponentSecond, row.classId,
                                               row.name));
}

QelRef<IQelUnknown> RegisterClassFactory(IQelComponentRegistrar* registrar,
                                         const ComponentRow& row) {
    QelRef<IQelClassFactory> classFactory;
    ThrowIfFailed(CreateClassFactory(row.creator, IID_IQelClassFactory, classFactory.putVoid()));
    ThrowIfNull(classFactory);
    ThrowIfFailed(
        registrar->RegisterClassFactory(row.componentId, row.classId, classFactory.get()));
    return QelRef<IQelUnknown>::Adopt(classFactory.detach());
}

QelRef<IQelUnknown> RegisterInstance(IQelUnknown* host, IQelComponentRegistrar* registrar,
                                     const ComponentRow& row) {
    QelRef<IQelUnknown> instance;
    ThrowIfFailed(row.creator(host, nullptr, IID_IQelUnknown, instance.putVoid()));
    ThrowIfNull(instance);
    ThrowIfFailed(
        registrar->RegisterSingletonInstance(row.componentId, row.classId, instance.get()));
    return instance;
}

// Registers every component the registrar serves, in table order. What was made is held until
// the function ends (the array releases the last made first); the registrar keeps its own
// references.
void RegisterComponents(IQelUnknown* host, IQelComponentRegistrar* registrar) {
    QelRef<IQelUnknown> made[kComponentCount];
    for (uint32_t index = 0; index < kComponentCount; ++index) {
        const ComponentRow& row = kComponents[index];
        if (row.served == Served::RegisteredClassFactory) {
            made[index] = RegisterClassFactory(registrar, row);
        } else if (row.served == Served::RegisteredInstance) {
            made[index] = RegisterInstance(host, registrar, row);
        }
    }
}

// The row of a class that QelGetClassFactory serves, or null.
const ComponentRow* ServedClass(const QelUID& classId) {
    for (const ComponentRow& row : kComponents) {
        if (row.served == Served::ClassFactory && row.classId == classId) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

QEL_EXPORT QelResult QelRegisterPlugin(IQelUnknown* host, IQelPluginDescription** out) {
    if (!host || !out) {
        return kQelNullPointer;
    }
    *out = nullptr;
    return Guarded([&] {
        QelRef<IQelPluginDescription> description = CreateHostObject<IQelPluginDescription>(
            host, CLSID_QelPluginDescription, IID_IQelPluginDescription);
        DescribePlugin(description.get());
        *out = description.detach();
        return kQelOk;
    });
}

QEL_EXPORT QelResult QelRegisterComponent(IQelUnknown* host, uint32_t index,
                                          IQelComponentDescription** out) {
    if (!host || !out) {
        return kQelNullPointer;
    }
    if (index >= kComponentCount) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    return Guarded([&] {
        QelRef<IQelComponentDescription> description = CreateHostObject<IQelComponentDescription>(
            host, CLSID_QelComponentDescription, IID_IQelComponentDescription);
        DescribeComponent(description.get(), kComponents[index]);
        *out = description.detach();
        return kQelOk;
    });
}

QEL_EXPORT QelResult QelGetClassFactory(IQelUnknown* host, const QelUID& classId, const QelUID& iid,
                                        void** out) {
    if (!host || !out) {
        return kQelInvalidArgument;
    }
    // Components that the registrar serves are reached only through it.
    const ComponentRow* row = ServedClass(classId);
    if (!row) {
        return kQelClassNotAvailable;
    }
    return Guarded([&] { return CreateClassFactory(row->creator, iid, out); });
}

QEL_EXPORT QelResult QelCanUnloadNow(IQelUnknown* host) {
    if (!host) {
        return kQelInvalidArgument;
    }
    const uint32_t alive = GetObjectCount();
    if (alive == 0) {
        return kQelOk;
    }
    // Names the leaking classes, so a host that forgot a Release finds it at once.
    char report[kLiveReportSize];
    qCDebug(TrelImpl::lcTrelModule, "Cannot unload: %u components alive (%s)", alive,
            QelLiveObjects::Report(report, sizeof report));
    return kQelFailed;
}

QEL_EXPORT QelResult QelStartup(IQelUnknown* host) {
    if (!host) {
        return kQelInvalidArgument;
    }
    return Guarded([&] {
        QelRef<IQelComponentRegistrar> registrar;
        // A host without a registrar simply gets nothing registered.
        if (QelFailed(host->QueryInterface(IID_IQelComponentRegistrar, registrar.putVoid()))) {
            return kQelOk;
        }
        ThrowIfNull(registrar);
        RegisterComponents(host, registrar.get());
        return kQelOk;
    });
}

// Deliberately empty: what QelStartup registered lives exactly as long as the host keeps it.
QEL_EXPORT QelResult QelShutdown(IQelUnknown*) {
    return kQelOk;
}

static_assert(std::is_same_v<decltype(&QelRegisterPlugin), QelRegisterPluginFn>);
static_assert(std::is_same_v<decltype(&QelRegisterComponent), QelRegisterComponentFn>);
static_assert(std::is_same_v<decltype(&QelGetClassFactory), QelGetClassFactoryFn>);
static_assert(std::is_same_v<decltype(&QelCanUnloadNow), QelCanUnloadNowFn>);
static_assert(std::is_same_v<decltype(&QelStartup), QelStartupFn>);
static_assert(std::is_same_v<decltype(&QelShutdown), QelShutdownFn>);
