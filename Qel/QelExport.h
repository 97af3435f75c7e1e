#pragma once

// The only symbols the plug-in module exports: its entry points, with C linkage.
#if defined(_WIN32)
#define QEL_EXPORT extern "C" __declspec(dllexport)
#else
#define QEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif
