#pragma once

#include <QLoggingCategory>

namespace TrelImpl {

// The plug-in's log categories, so that a host routes or silences its lines by name
// (QT_LOGGING_RULES="trel.*=false", QLoggingCategory::setFilterRules). Every level is on by
// default, as in Qt's own default category; the protocol trace (trel.search.protocol, in
// ProtocolTrace.h) is off until switched on.
//
//   trel.search.connection  writing requests and the connection to the indexer service
//   trel.search.reply       reading replies: broken or stalled frames, foreign message ids
//   trel.search.service     starting and supervising the indexer service
//   trel.search.module      the module itself: an unload that components still hold up
Q_DECLARE_LOGGING_CATEGORY(lcTrelConnection)
Q_DECLARE_LOGGING_CATEGORY(lcTrelReply)
Q_DECLARE_LOGGING_CATEGORY(lcTrelService)
Q_DECLARE_LOGGING_CATEGORY(lcTrelModule)

} // namespace TrelImpl
