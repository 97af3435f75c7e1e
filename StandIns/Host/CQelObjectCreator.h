#pragma once

#include "Platform/IQelObjectCreator.h"
#include "StandIns/Host/QelHostExport.h"
#include "StandIns/Host/QelHostObject.h"

// The host's object creator: makes host strings and description objects by class UID.
class QEL_HOST_EXPORT CQelObjectCreator : public QelHostObject<IQelObjectCreator> {
public:
    static CQelObjectCreator* New() { return new CQelObjectCreator; }

    QelResult QueryInterface(const QelUID& iid, void** out) override;
    QelResult CreateObject(const QelUID& classId, IQelUnknown* outer, const QelUID& iid,
                           void** out) override;

private:
    CQelObjectCreator() = default;
};
