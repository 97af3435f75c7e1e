/*
 * Makes the plain future through the Create inherited from its component template.
 */
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"

namespace TrelImpl {

QelResult CreateSearchFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid, void** out) {
    return CSearchFuture::Create(host, outer, iid, out);
}

} // namespace TrelImpl
