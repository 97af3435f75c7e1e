#pragma once

#include "Platform/IQelObjectCreator.h"
#include "Qel/IQelUnknown.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelComponentRegistrar.h"
#include "StandIns/Host/QelHostExport.h"
#include "StandIns/Host/QelHostObject.h"

// The host unknown: the service object through which the host offers the plug-in its object
// creator and its component registrar. The registrar is part of this object (same reference
// count, same identity); the creator is an object of its own.
class QEL_HOST_EXPORT CQelHostUnknown : public QelHostObject<IQelUnknown> {
public:
    // A new host unknown with one reference.
    static CQelHostUnknown* New();

    QelResult QueryInterface(const QelUID& iid, void** out) override;

private:
    CQelHostUnknown();
    ~CQelHostUnknown() override;

    QelRef<IQelObjectCreator> m_Creator;
    CQelComponentRegistrar m_Registrar;
};
