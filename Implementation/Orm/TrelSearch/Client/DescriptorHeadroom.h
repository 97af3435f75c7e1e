#pragma once

namespace TrelImpl {

// Whether this process can open `count` more descriptors right now. A new thread's event
// dispatcher needs one for its wake-up, and Qt aborts the whole process when it cannot make it,
// so the worker's thread is started only when there is room for it and its first sockets and
// pipes. The answer can only be a snapshot: other threads of the host open and close descriptors
// too.
bool HasDescriptorHeadroom(int count);

} // namespace TrelImpl
