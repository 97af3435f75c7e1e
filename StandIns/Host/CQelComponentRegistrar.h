#pragma once

#include "Platform/IQelComponentRegistrar.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/QelHostExport.h"

#include <QMutex>

#include <vector>

// The host's component registrar. It lives inside the host unknown and shares its reference
// count and identity: a reference to the registrar keeps the host unknown alive, which is what
// CreateComponentInstance hands to class factories. It keeps what is registered with its own
// references until UnregisterAll; a registered singleton that holds the host unknown forms a
// cycle that only UnregisterAll breaks, so a host calls it before letting go.
//
// Threads: any. m_Mutex guards the registrations and is never held while calling into what
// was registered.
class QEL_HOST_EXPORT CQelComponentRegistrar : public IQelComponentRegistrar {
public:
    // `owner` is the host unknown that embeds the registrar; no reference is held on it.
    explicit CQelComponentRegistrar(IQelUnknown* owner);
    ~CQelComponentRegistrar();
    Q_DISABLE_COPY(CQelComponentRegistrar)

    QelResult QueryInterface(const QelUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    QelResult CreateComponentInstance(const QelUID& componentId, const QelUID& iid,
                                      void** out) override;
    QelResult UnregisterAll() override;
    QelResult RegisterClassFactory(const QelUID& componentId, const QelUID& classId,
                                   IQelClassFactory* factory) override;
    QelResult RegisterSingletonInstance(const QelUID& componentId, const QelUID& classId,
                                        IQelUnknown* instance) override;

private:
    // Exactly one of factory and instance is set.
    struct Registration {
        QelUID componentId;
        QelUID classId;
        QelRef<IQelClassFactory> factory;
        QelRef<IQelUnknown> instance;
    };

    // Refuses a registration whose factory or instance is null.
    QelResult Add(Registration registration);
    bool FindLatest(const QelUID& componentId, Registration* found);

    IQelUnknown* m_Owner;
    QMutex m_Mutex;
    std::vector<Registration> m_Registrations; // guarded by m_Mutex; the latest one wins
};
