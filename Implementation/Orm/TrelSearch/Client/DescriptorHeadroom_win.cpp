#include "Implementation/Orm/TrelSearch/Client/DescriptorHeadroom.h"

namespace TrelImpl {

bool HasDescriptorHeadroom(int) {
    // Windows gives a process millions of handles, and Qt's event dispatcher there reports a
    // failure to make its internal window as a warning instead of ending the process; there is
    // no small per-process limit to look at before starting a thread.
    return true;
}

} // namespace TrelImpl
