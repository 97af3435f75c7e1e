#pragma once

#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/IQelUnknown.h"

// The six entry points of a plug-in module, as a host resolves them by name. The module
// defines them with C linkage (Qel/QelEntryPoints.cpp); these pointer types are what the host
// casts the resolved addresses to.
//
// `host` is always the host unknown, borrowed for the call. No exception leaves an entry point:
// a failure of a host call inside ends it with that call's result; anything else unexpected is
// kQelUnexpected. Any thread may call them.

// Makes a plug-in description through the host's IQelObjectCreator, fills it and writes it to
// `*out` with one reference, the caller's. kQelOk; kQelNullPointer when `host` or `out` is null
// or a host object comes back without a pointer.
using QelRegisterPluginFn = QelResult (*)(IQelUnknown* host, IQelPluginDescription** out);
// The same for component number `index` (0 the search client factory from a class factory,
// 1 the ready-made factory instance, 2 the string list). kQelInvalidArgument when `index` is
// past the last component.
using QelRegisterComponentFn = QelResult (*)(IQelUnknown* host, uint32_t index,
                                             IQelComponentDescription** out);
// A new class factory for `classId` (the string list's class), as interface `iid`, one
// reference, the caller's. kQelOk; kQelInvalidArgument when `host` or `out` is null;
// kQelClassNotAvailable for a class this module does not serve here (the factories are reached
// through the registrar).
using QelGetClassFactoryFn = QelResult (*)(IQelUnknown* host, const QelUID& classId,
                                           const QelUID& iid, void** out);
// kQelOk while no component of the module is alive (class factories included), so the host may
// unload it; kQelFailed otherwise (the live classes are logged); kQelInvalidArgument for a null
// `host`.
using QelCanUnloadNowFn = QelResult (*)(IQelUnknown* host);
// Registers the search client factory with the host's IQelComponentRegistrar, as a class
// factory and as a ready-made instance; the registrar keeps both. kQelOk (also for a host
// without a registrar, which gets nothing registered); kQelInvalidArgument for a null `host`.
using QelStartupFn = QelResult (*)(IQelUnknown* host);
// Does nothing: what QelStartup registered lives as long as the registrar keeps it. kQelOk.
using QelShutdownFn = QelResult (*)(IQelUnknown* host);

constexpr const char* kQelRegisterPluginName = "QelRegisterPlugin";
constexpr const char* kQelRegisterComponentName = "QelRegisterComponent";
constexpr const char* kQelGetClassFactoryName = "QelGetClassFactory";
constexpr const char* kQelCanUnloadNowName = "QelCanUnloadNow";
constexpr const char* kQelStartupName = "QelStartup";
constexpr const char* kQelShutdownName = "QelShutdown";
