/*
 * Counts a component's references and destroys it when the last one ends. The inner unknown
 * forwards to its owner's virtual Internal methods, so derived classes can extend the lookup. The
 * count starts at zero, so a creator must take the first reference.
 */
#include "Qel/CQelUnknown.h"

#include "Qel/QelModule.h"

#include <typeinfo>

QelResult CQelUnknown::PrivateUnknown::QueryInterface(const QelUID& iid, void** out) {
    return m_Owner->InternalQueryInterface(iid, out);
}

uint32_t CQelUnknown::PrivateUnknown::AddRef() {
    return m_Owner->InternalAddRef();
}

uint32_t CQelUnknown::PrivateUnknown::Release() {
    return m_Owner->InternalRelease();
}

CQelUnknown::CQelUnknown() : CQelUnknown(nullptr) {}

CQelUnknown::CQelUnknown(IQelUnknown* outer)
    : m_ControllingUnknown(outer ? outer : &m_InnerUnknown), m_InnerUnknown(this) {
    IncrementObjectCount();
}

CQelUnknown::~CQelUnknown() {
    DecrementObjectCount();
}

QelResult CQelUnknown::InitializeInstance(IQelUnknown*) {
    return kQelOk;
}

void CQelUnknown::FinalRelease() {}

void CQelUnknown::DeleteThis() {
    // Runs before the delete because typeid needs the live object to find its derived class.
    QelLiveObjects::Destroyed(typeid(*this));
    delete this;
}

QelResult CQelUnknown::InternalQueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    if (iid == IID_IQelUnknown) {
        *out = &m_InnerUnknown;
        // Counts on this object even when aggregated, whereas HandOut counts on the outer one.
        m_InnerUnknown.AddRef();
        return kQelOk;
    }
    return kQelNoInterface;
}

uint32_t CQelUnknown::InternalAddRef() {
    return m_RefCount.fetch_add(1) + 1;
}

uint32_t CQelUnknown::InternalRelease() {
    // fetch_sub returns the old count, so only the thread that takes 1 to 0 destroys.
    const uint32_t count = m_RefCount.fetch_sub(1) - 1;
    if (count == 0) {
        FinalRelease();
        DeleteThis();
        return 0;
    }
    return count;
}
