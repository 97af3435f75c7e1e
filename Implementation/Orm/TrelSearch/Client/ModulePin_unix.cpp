#include "Implementation/Orm/TrelSearch/Client/ModulePin.h"

namespace TrelImpl {

// dlclose runs the module's destructors without a lock that ending threads need, so the
// module's threads are waited for when it is unloaded.
bool PinModuleForThreads() {
    return false;
}

} // namespace TrelImpl
