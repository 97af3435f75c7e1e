#pragma once

#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/IQelUnknown.h"

// The six entry points of a plug-in module, as a host resolves them by name. The module
// defines them with C linkage (Qel/QelEntryPoints.cpp); these pointer types are what the host
// casts the resolved addresses to.
using QelRegisterPluginFn = QelResult (*)(IQelUnknown* host, IQelPluginDescription** out);
using QelRegisterComponentFn = QelResult (*)(IQelUnknown* host, uint32_t index,
                                             IQelComponentDescription** out);
using QelGetClassFactoryFn = QelResult (*)(IQelUnknown* host, const QelUID& classId,
                                           const QelUID& iid, void** out);
using QelCanUnloadNowFn = QelResult (*)(IQelUnknown* host);
using QelStartupFn = QelResult (*)(IQelUnknown* host);
using QelShutdownFn = QelResult (*)(IQelUnknown* host);

constexpr const char* kQelRegisterPluginName = "QelRegisterPlugin";
constexpr const char* kQelRegisterComponentName = "QelRegisterComponent";
constexpr const char* kQelGetClassFactoryName = "QelGetClassFactory";
constexpr const char* kQelCanUnloadNowName = "QelCanUnloadNow";
constexpr const char* kQelStartupName = "QelStartup";
constexpr const char* kQelShutdownName = "QelShutdown";
