#pragma once

namespace TrelImpl {

// Keeps the module that holds the plug-in's code loaded until the process ends, where the
// system cannot wait for a thread while it unloads a module: Windows holds its loader lock
// while a module's static objects are destroyed, and every ending thread needs that lock, so
// waiting there for the plug-in's threads never returns. True when the module is pinned
// (a Windows DLL); false where unloading may wait for threads (Unix, or code linked into
// the program itself), and nothing is done.
bool PinModuleForThreads();

} // namespace TrelImpl
