/*
 * Makes TrelProcessLauncher the launcher that callers get from New().
 */
#include "Platform/TrelAppLauncher.h"

#include "StandIns/Platform/TrelProcessLauncher.h"

TrelAppLauncher* TrelAppLauncher::New() {
    return new TrelProcessLauncher();
}

TrelAppLauncher::~TrelAppLauncher() = default;
