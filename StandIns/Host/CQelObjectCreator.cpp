#include "StandIns/Host/CQelObjectCreator.h"

#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostString.h"

QelResult CQelObjectCreator::QueryInterface(const QelUID& iid, void** out) {
    return AnswerSelf(iid, IID_IQelObjectCreator, out);
}

QelResult CQelObjectCreator::CreateObject(const QelUID& classId, IQelUnknown* outer,
                                          const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    if (outer) {
        return kQelNoAggregation; // host objects are never aggregated
    }
    if (classId == CLSID_QelHostString) {
        QelRef<IQelHostString> string = QelRef<IQelHostString>::Adopt(CQelHostString::New());
        return string->QueryInterface(iid, out);
    }
    return kQelClassNotAvailable;
}
