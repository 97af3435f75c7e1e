#include "tests/WorkerPieces/PieceSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/IFutureCompletor.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

namespace TrelPieces {

QelRef<Trel::ISearchFuture> NewFuture(QelCreateInstanceFn creator) {
    static QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    QelRef<Trel::ISearchFuture> future;
    EXPECT_EQ(creator(host.get(), nullptr, Trel::IID_ISearchFuture, future.putVoid()), kQelOk);
    return future;
}

QelRef<Trel::ISearchFuture> NewFutureWithId(uint32_t id, QelCreateInstanceFn creator) {
    QelRef<Trel::ISearchFuture> future =
        NewFuture(creator ? creator : &TrelImpl::CreateSearchFuture);
    future.query<Trel::IFutureCompletor>(Trel::IID_IFutureCompletor)->SetRequestId(id);
    return future;
}

bool IsComplete(Trel::ISearchFuture* future) {
    return future->CheckCompletion() == kQelOk;
}

QByteArray ErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    if (future->GetErrorInfo(message.put(), nullptr, nullptr) != kQelOk) {
        return "(no error info)";
    }
    return QelHostStringText(message.get());
}

TrelImpl::ClientMessage Request(Trel::ISearchFuture* future, int bytes) {
    return TrelImpl::ClientMessage(future, QByteArray(bytes, 'x'));
}

} // namespace TrelPieces
