#include "Implementation/Orm/TrelSearch/Client/ClientMessage.h"

#include <utility>

namespace TrelImpl {

ClientMessage::ClientMessage(Trel::ISearchFuture* request, QByteArray document)
    : future(request), data(std::move(document)) {}

} // namespace TrelImpl
