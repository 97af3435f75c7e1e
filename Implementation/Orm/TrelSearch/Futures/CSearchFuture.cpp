#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"

#include "Qel/QelCreateInstance.h"

namespace TrelImpl {

CSearchFuture::CSearchFuture(IQelUnknown* outer) : CQelUnknown(outer) {}

QelResult CSearchFuture::InitializeInstance(IQelUnknown* host) {
    return KeepHostUnknown(host);
}

QelResult CSearchFuture::InternalQueryInterface(const QelUID& iid, void** out) {
    return QueryFutureOrUnknown(*this, iid, out);
}

QelResult CreateSearchFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out) {
    return QelCreateInstance<CSearchFuture>(host, outer, iid, out);
}

} // namespace TrelImpl
