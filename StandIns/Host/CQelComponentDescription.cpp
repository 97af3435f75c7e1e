/*
 * Stores one component's definition and reads it back under a single mutex. DefineComponent fills
 * every field and sets m_Defined; until then both getters fail. A later definition replaces the
 * earlier one as a whole.
 */
#include "StandIns/Host/CQelComponentDescription.h"

#include <QMutexLocker>

QelResult CQelComponentDescription::QueryInterface(const QelUID& iid, void** out) {
    return AnswerSelf(iid, IID_IQelComponentDescription, out);
}

uint32_t CQelComponentDescription::IsDefined() {
    QMutexLocker lock(&m_Mutex);
    return m_Defined ? 1 : 0;
}

QelResult CQelComponentDescription::GetComponentIdentity(QelUID* componentId, QelUID* classId,
                                                         const char16_t** name) {
    QMutexLocker lock(&m_Mutex);
    // Fails before any out parameter is written, so the caller's variables keep their values.
    if (!m_Defined) {
        return kQelFailed;
    }
    CopyOut(componentId, m_ComponentId);
    CopyOut(classId, m_ClassId);
    CopyOut(name, m_Name.c_str());
    return kQelOk;
}

QelResult CQelComponentDescription::GetComponentType(QelUID* typeId, uint32_t* first,
                                                     uint32_t* second) {
    QMutexLocker lock(&m_Mutex);
    if (!m_Defined) {
        return kQelFailed;
    }
    CopyOut(typeId, m_TypeId);
    CopyOut(first, m_First);
    CopyOut(second, m_Second);
    return kQelOk;
}

QelResult CQelComponentDescription::DefineComponent(const QelUID& componentId, const QelUID& typeId,
                                                    uint32_t first, uint32_t second,
                                                    const QelUID& classId, const char16_t* name) {
    // Checked before any field changes: a refused call leaves the previous definition intact, and
    // a null pointer never reaches the string assignment.
    if (!name) {
        return kQelInvalidArgument;
    }
    // Held across all the assignments so that a reader cannot get identifiers from one definition
    // and a name from another.
    QMutexLocker lock(&m_Mutex);
    m_ComponentId = componentId;
    m_TypeId = typeId;
    m_First = first;
    m_Second = second;
    m_ClassId = classId;
    m_Name = name;
    m_Defined = true;
    return kQelOk;
}
