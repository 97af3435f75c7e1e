#pragma once

#include "Platform/IQelComponentDescription.h"
#include "StandIns/Host/QelHostExport.h"
#include "StandIns/Host/QelHostObject.h"

#include <QMutex>

#include <string>

// The host's description of one component: keeps what the plug-in defines and hands it back
// through the reader slots. The name pointer handed out stays valid until DefineComponent runs
// again or the object is destroyed.
class QEL_HOST_EXPORT CQelComponentDescription : public QelHostObject<IQelComponentDescription> {
public:
    // A new description with one reference.
    static CQelComponentDescription* New() { return new CQelComponentDescription; }

    QelResult QueryInterface(const QelUID& iid, void** out) override;
    uint32_t IsDefined() override;
    QelResult GetComponentIdentity(QelUID* componentId, QelUID* classId,
                                   const char16_t** name) override;
    QelResult GetComponentType(QelUID* typeId, uint32_t* first, uint32_t* second) override;
    QelResult DefineComponent(const QelUID& componentId, const QelUID& typeId, uint32_t first,
                              uint32_t second, const QelUID& classId,
                              const char16_t* name) override;

private:
    CQelComponentDescription() = default;

    QMutex m_Mutex;
    bool m_Defined = false; // the fields below are guarded by m_Mutex
    QelUID m_ComponentId{};
    QelUID m_TypeId{};
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
    QelUID m_ClassId{};
    std::u16string m_Name;
};
