/*
 * Exports the host's symbols while its library is built, imports them elsewhere.
 */
#pragma once

#if defined(_WIN32)
#if defined(QEL_HOST_BUILD)
#define QEL_HOST_EXPORT __declspec(dllexport)
#else
#define QEL_HOST_EXPORT __declspec(dllimport)
#endif
#else
#define QEL_HOST_EXPORT __attribute__((visibility("default")))
#endif
