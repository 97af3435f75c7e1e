#pragma once

#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelComponentRegistrar.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/QelEntryPoints.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/QelHostExport.h"

#include <QString>

#include <memory>
#include <vector>

class QLibrary;

// The six entry points of a loaded module.
struct QelPluginEntryPoints {
    QelRegisterPluginFn registerPlugin = nullptr;
    QelRegisterComponentFn registerComponent = nullptr;
    QelGetClassFactoryFn getClassFactory = nullptr;
    QelCanUnloadNowFn canUnloadNow = nullptr;
    QelStartupFn startup = nullptr;
    QelShutdownFn shutdown = nullptr;
};

// Loads a plug-in module the way a host does: resolves its six entry points, has it describe
// itself and its components, runs its start-up against a fresh host unknown, and unloads it
// only once the module says nothing of it is alive.
//
// Threads: one host thread loads and unloads; between the two, what it hands out may be used
// from any thread.
class QEL_HOST_EXPORT QelPluginLoader {
public:
    QelPluginLoader();
    // Unloads when the module allows it; a module that still has live objects stays loaded, so
    // they never run unmapped code.
    ~QelPluginLoader();
    Q_DISABLE_COPY(QelPluginLoader)

    // `path` names the module, with or without its platform prefix and suffix. On failure the
    // result is the failing call's code (0x80000008 when the file or an entry point is missing)
    // and nothing stays loaded; ErrorString() says what went wrong.
    QelResult Load(const QString& path);
    bool IsLoaded() const;
    QString ErrorString() const;
    QString FileName() const;

    IQelUnknown* HostUnknown() const { return m_Host.get(); }
    IQelComponentRegistrar* Registrar() const { return m_Registrar.get(); }
    IQelPluginDescription* PluginDescription() const { return m_Plugin.get(); }
    uint32_t ComponentCount() const { return static_cast<uint32_t>(m_Components.size()); }
    IQelComponentDescription* ComponentDescription(uint32_t index) const;
    const QelPluginEntryPoints& EntryPoints() const { return m_Entry; }

    // An instance of a registered component (the registrar's slot 3).
    QelResult CreateComponentInstance(const QelUID& componentId, const QelUID& iid, void** out);
    // The module's own class factory for `classId` (QelGetClassFactory).
    QelResult GetClassFactory(const QelUID& classId, const QelUID& iid, void** out);
    // QelCanUnloadNow: 0 when nothing of the module is alive.
    QelResult CanUnloadNow();

    // Drops the registrations and the descriptions, calls QelShutdown, and unloads when
    // QelCanUnloadNow answers 0 within `graceMs`. Otherwise returns that answer and stays
    // loaded, so the host can release what it still holds and try again.
    QelResult Unload(int graceMs = kUnloadGraceMs);

    // A worker thread lets go of the future it has just completed a moment after the host
    // sees it complete, so the module may refuse for that moment.
    static constexpr int kUnloadGraceMs = 1000;

private:
    QelResult Fail(QelResult code, const QString& message);
    bool ResolveEntryPoints();
    QelResult Describe();
    void DropHostObjects();
    QelResult WaitUntilUnloadable(int graceMs);

    std::unique_ptr<QLibrary> m_Library;
    QelPluginEntryPoints m_Entry;
    QelRef<IQelUnknown> m_Host;
    QelRef<IQelComponentRegistrar> m_Registrar;
    QelRef<IQelPluginDescription> m_Plugin;
    std::vector<QelRef<IQelComponentDescription>> m_Components;
    QString m_Error;
};
