/*
 * Keeps a list of class factories and ready-made instances by component UID and creates or queries
 * components from it. Both register calls go through Add, which appends; CreateComponentInstance
 * searches from the end. Identity and reference counting are forwarded to the owner. The mutex
 * covers only the list, so registered code can call back into the registrar.
 */
#include "StandIns/Host/CQelComponentRegistrar.h"

#include <QMutexLocker>

#include <utility>

CQelComponentRegistrar::CQelComponentRegistrar(IQelUnknown* owner) : m_Owner(owner) {}

CQelComponentRegistrar::~CQelComponentRegistrar() {
    UnregisterAll();
}

QelResult CQelComponentRegistrar::QueryInterface(const QelUID& iid, void** out) {
    return m_Owner->QueryInterface(iid, out);
}

uint32_t CQelComponentRegistrar::AddRef() {
    return m_Owner->AddRef();
}

// The registrar has no count of its own; the last release here can destroy the owner and this
// object with it.
uint32_t CQelComponentRegistrar::Release() {
    return m_Owner->Release();
}

QelResult CQelComponentRegistrar::CreateComponentInstance(const QelUID& componentId,
                                                          const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    // A copy with its own reference: the factory or instance stays alive through the call below
    // even if another thread runs UnregisterAll meanwhile.
    Registration found{};
    if (!FindLatest(componentId, &found)) {
        return kQelClassNotAvailable;
    }
    if (found.factory) {
        return found.factory->CreateInstance(m_Owner, nullptr, iid, out);
    }
    // A singleton creates nothing; each request gets an interface of the same registered object.
    return found.instance->QueryInterface(iid, out);
}

QelResult CQelComponentRegistrar::UnregisterAll() {
    std::vector<Registration> dropped;
    {
        QMutexLocker lock(&m_Mutex);
        dropped.swap(m_Registrations);
    }
    // Released here, outside the lock: a release may run the plug-in's destructors, which
    // release the host unknown in turn.
    return kQelOk;
}

QelResult CQelComponentRegistrar::RegisterClassFactory(const QelUID& componentId,
                                                       const QelUID& classId,
                                                       IQelClassFactory* factory) {
    return Add({componentId, classId, QelRef<IQelClassFactory>(factory), {}});
}

QelResult CQelComponentRegistrar::RegisterSingletonInstance(const QelUID& componentId,
                                                            const QelUID& classId,
                                                            IQelUnknown* instance) {
    return Add({componentId, classId, {}, QelRef<IQelUnknown>(instance)});
}

QelResult CQelComponentRegistrar::Add(Registration registration) {
    if (!registration.factory && !registration.instance) {
        return kQelInvalidArgument; // a null factory or instance: nothing to create from
    }
    // Duplicates are not refused. Registering A and then B under one UID makes B the answer, while
    // A stays referenced until UnregisterAll.
    QMutexLocker lock(&m_Mutex);
    m_Registrations.push_back(std::move(registration));
    return kQelOk;
}

bool CQelComponentRegistrar::FindLatest(const QelUID& componentId, Registration* found) {
    QMutexLocker lock(&m_Mutex);
    for (auto it = m_Registrations.rbegin(); it != m_Registrations.rend(); ++it) {
        if (it->componentId == componentId) {
            *found = *it;
            return true;
        }
    }
    return false;
}
