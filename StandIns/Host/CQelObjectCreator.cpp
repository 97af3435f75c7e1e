#include "StandIns/Host/CQelObjectCreator.h"

#include "Qel/QelRef.h"
#include "StandIns/Host/CQelComponentDescription.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelPluginDescription.h"

namespace {

// Takes over the new object's only reference and answers `iid` from it; the object is gone
// again when it does not answer.
template <class I> QelResult AnswerFromNew(I* created, const QelUID& iid, void** out) {
    QelRef<I> object = QelRef<I>::Adopt(created);
    return object->QueryInterface(iid, out);
}

} // namespace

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
        return AnswerFromNew<IQelHostString>(CQelHostString::New(), iid, out);
    }
    if (classId == CLSID_QelPluginDescription) {
        return AnswerFromNew<IQelPluginDescription>(CQelPluginDescription::New(), iid, out);
    }
    if (classId == CLSID_QelComponentDescription) {
        return AnswerFromNew<IQelComponentDescription>(CQelComponentDescription::New(), iid, out);
    }
    return kQelClassNotAvailable;
}
