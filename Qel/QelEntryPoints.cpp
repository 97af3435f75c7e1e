// The module's six exports. Every host object obtained here is held by a QelRef, so each
// early return and each exception releases it; nothing is remembered between calls.

#include "Qel/QelEntryPoints.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"
#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"
#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelComponentRegistrar.h"
#include "Platform/IQelObjectCreator.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/QelExport.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "Qel/TrelSearchClientComponents.h"

#include <QtDebug>

#include <type_traits>

namespace {

constexpr uint32_t kPluginFirst = 1;
constexpr uint32_t kPluginSecond = 0;
constexpr uint32_t kPluginThird = kTrelSearchComponentCount;
constexpr uint32_t kPluginFourth = 1;
constexpr uint32_t kComponentFirst = 1;
constexpr uint32_t kComponentSecond = 0;
constexpr unsigned kLiveReportSize = 512;

struct ComponentRow {
    QelUID componentId;
    QelUID classId;
    const char16_t* name;
};

constexpr ComponentRow kComponents[kTrelSearchComponentCount] = {
    {kSearchClientFactoryComponentId, kSearchClientFactoryClassId, kSearchClientFactoryName},
    {kSearchClientFactorySingletonComponentId, kSearchClientFactorySingletonClassId,
     kSearchClientFactoryName},
    {kSearchStringListComponentId, kSearchStringListClassId, kSearchStringListName},
};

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

// No exception may cross into the host: a thrown result code is the answer, anything else is
// unexpected.
template <class Body> QelResult Guarded(Body body) noexcept {
    try {
        return body();
    } catch (QelResult code) {
        return code;
    } catch (...) {
        return kQelUnexpected;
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

void RegisterFactories(IQelUnknown* host, IQelComponentRegistrar* registrar) {
    QelRef<IQelClassFactory> classFactory;
    ThrowIfFailed(CreateClassFactory(TrelImpl::CSearchClientFactory::Create, IID_IQelClassFactory,
                                     classFactory.putVoid()));
    ThrowIfNull(classFactory);
    ThrowIfFailed(registrar->RegisterClassFactory(kSearchClientFactoryComponentId,
                                                  kSearchClientFactoryClassId, classFactory.get()));

    QelRef<IQelUnknown> singleton;
    ThrowIfFailed(TrelImpl::CSearchClientFactory::Create(host, nullptr, IID_IQelUnknown,
                                                         singleton.putVoid()));
    ThrowIfNull(singleton);
    ThrowIfFailed(registrar->RegisterSingletonInstance(kSearchClientFactorySingletonComponentId,
                                                       kSearchClientFactorySingletonClassId,
                                                       singleton.get()));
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
    if (index >= kTrelSearchComponentCount) {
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
    // The two factory components are reached only through the registrar.
    if (classId != kSearchStringListClassId) {
        return kQelClassNotAvailable;
    }
    return Guarded(
        [&] { return CreateClassFactory(TrelImpl::CSearchStringList::Create, iid, out); });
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
    qDebug("Cannot unload: %u components alive (%s)", alive,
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
        RegisterFactories(host, registrar.get());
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
