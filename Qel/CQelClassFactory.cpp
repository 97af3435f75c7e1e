#include "Qel/CQelClassFactory.h"

#include "Qel/QelCaught.h"

CQelClassFactory::CQelClassFactory(QelCreateInstanceFn creator)
    : QelComponent(nullptr), m_Creator(creator) {}

QelResult CQelClassFactory::CreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                           void** out) try {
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
} catch (...) {
    return QelCaughtResult();
}

QelResult CreateClassFactory(QelCreateInstanceFn creator, const QelUID& iid, void** out) {
    if (!creator || !out) {
        return kQelInvalidArgument;
    }
    // A class factory is not made by a creator function, so it has no host to be initialised
    // with.
    return QelCreateComponent<CQelClassFactory>(
        iid, out, [](CQelUnknown&) { return kQelOk; }, creator);
}
