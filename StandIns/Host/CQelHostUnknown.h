#pragma once

#include "Qel/IQelUnknown.h"
#include "Qel/QelRef.h"
#include "Platform/IQelObjectCreator.h"
#include "StandIns/Host/QelHostExport.h"
#include "StandIns/Host/QelHostObject.h"

// The host unknown: the service object through which the host offers the plug-in its
// object creator (and, once registered, its component registrar).
class QEL_HOST_EXPORT CQelHostUnknown : public QelHostObject<IQelUnknown> {
public:
    // A new host unknown with one reference.
    static CQelHostUnknown* New();

    QelResult QueryInterface(const QelUID& iid, void** out) override;

private:
    CQelHostUnknown();
    ~CQelHostUnknown() override;

    QelRef<IQelObjectCreator> m_Creator;
};
