#pragma once

#include <cstdint>
#include <typeinfo>

// Module-wide counters. The object count covers every live component of the plug-in, class
// factories included; QelCanUnloadNow allows unloading only while it is 0.
void IncrementObjectCount();
void DecrementObjectCount();
uint32_t GetObjectCount();

// Per-class live counts kept beside the module count, so a refused unload can say which
// components are still alive. Keyed by the dynamic type and named after it (the class name
// without its namespaces); a small fixed table, lock-free on the counting path.
namespace QelLiveObjects {
void Created(const std::type_info& type);
void Destroyed(const std::type_info& type);
// "CSearchClient=1, CSearchFuture=3" for every class with live objects; empty when none.
const char* Report(char* buffer, unsigned size);
} // namespace QelLiveObjects
