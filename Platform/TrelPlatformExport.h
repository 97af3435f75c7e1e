#pragma once

// Symbols of libTrelPlatform, the library of outside services the plug-in imports.
#if defined(_WIN32)
#if defined(TREL_PLATFORM_BUILD)
#define TREL_PLATFORM_EXPORT __declspec(dllexport)
#else
#define TREL_PLATFORM_EXPORT __declspec(dllimport)
#endif
#else
#define TREL_PLATFORM_EXPORT __attribute__((visibility("default")))
#endif
