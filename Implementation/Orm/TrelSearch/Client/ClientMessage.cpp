#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"

#include <utility>

namespace TrelImpl {

ClientMessage::ClientMessage(Trel::ISearchFuture* future, QByteArray document)
    : future(future), data(std::move(document)) {}

} // namespace TrelImpl
