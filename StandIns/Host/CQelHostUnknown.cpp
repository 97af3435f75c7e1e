/*
 * Answers for the host's services by UID: the creator is a separate object, the registrar a member
 * of this one.
 */
#include "StandIns/Host/CQelHostUnknown.h"

#include "StandIns/Host/CQelObjectCreator.h"

CQelHostUnknown* CQelHostUnknown::New() {
    return new CQelHostUnknown;
}

CQelHostUnknown::CQelHostUnknown()
    : m_Creator(QelRef<IQelObjectCreator>::Adopt(CQelObjectCreator::New())), m_Registrar(this) {}

CQelHostUnknown::~CQelHostUnknown() = default;

QelResult CQelHostUnknown::QueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    if (iid == IID_IQelObjectCreator) {
        // The creator counts its own references, so this one does not keep the host unknown alive.
        return m_Creator->QueryInterface(iid, out);
    }
    if (iid == IID_IQelComponentRegistrar) {
        *out = static_cast<IQelComponentRegistrar*>(&m_Registrar);
        // Counted on this object, because the registrar lives inside it.
        AddRef();
        return kQelOk;
    }
    return AnswerSelf(iid, IID_IQelUnknown, out);
}
