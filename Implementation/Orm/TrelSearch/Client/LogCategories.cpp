#include "Implementation/Orm/TrelSearch/Client/LogCategories.h"

namespace TrelImpl {

Q_LOGGING_CATEGORY(lcTrelConnection, "trel.search.connection")
Q_LOGGING_CATEGORY(lcTrelReply, "trel.search.reply")
Q_LOGGING_CATEGORY(lcTrelService, "trel.search.service")
Q_LOGGING_CATEGORY(lcTrelModule, "trel.search.module")

} // namespace TrelImpl
