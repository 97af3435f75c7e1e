#pragma once

#include "Tools/trelhost/TrelHostOutput.h"

class QelPluginLoader;

namespace TrelHost {

// What the module told the host about itself when it was loaded: the plug-in description and
// one row per component description, read back through the descriptions' reader slots.
class TrelHostInfo {
public:
    static TrelHostReport Describe(const QelPluginLoader& loader);

private:
    static void AddPluginFields(const QelPluginLoader& loader, TrelHostReport* report);
    static void AddComponentRows(const QelPluginLoader& loader, TrelHostReport* report);
    static void FoldSharedColumns(TrelHostReport* report);
};

} // namespace TrelHost
