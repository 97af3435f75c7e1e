#pragma once

#include "Platform/TrelPlatformExport.h"

// The feature-toggle library. Unknown toggles read false; nothing is initialised until
// Togl_Initialize.
extern "C" {
TREL_PLATFORM_EXPORT bool Togl_IsInitialized();
TREL_PLATFORM_EXPORT bool Togl_GetToggle(const char* path);
TREL_PLATFORM_EXPORT void Togl_Initialize();
TREL_PLATFORM_EXPORT void Togl_SetToggle(const char* path, bool on);
}
