#include "Qel/CQelClassFactory.h"

#include "Qel/QelModule.h"

#include <new>
#include <typeinfo>

CQelClassFactory::CQelClassFactory(QelCreateInstanceFn creator)
    : CQelUnknown(nullptr), m_Creator(creator) {}

QelResult CQelClassFactory::CreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                           void** out) {
    if (!m_Creator) {
        return kQelUnexpected;
    }
    if (!host || !out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    // An aggregating caller must ask for the inner unknown.
    if (outer && iid != IID_IQelUnknown) {
        return kQelNoAggregation;
    }
    return m_Creator(host, outer, iid, out);
}

QelResult CQelClassFactory::InternalQueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    if (iid == IID_IQelClassFactory) {
        return HandOut(static_cast<IQelClassFactory*>(this), out);
    }
    return CQelUnknown::InternalQueryInterface(iid, out);
}

QelResult CreateClassFactory(QelCreateInstanceFn creator, const QelUID& iid, void** out) {
    if (!creator || !out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    CQelClassFactory* factory = new (std::nothrow) CQelClassFactory(creator);
    if (!factory) {
        return kQelOutOfMemory;
    }
    QelLiveObjects::Created(typeid(CQelClassFactory), CQelClassFactory::kClassName);
    IQelClassFactory* itf = factory;
    itf->AddRef();
    const QelResult lookup = itf->QueryInterface(iid, out);
    itf->Release();
    return lookup;
}
