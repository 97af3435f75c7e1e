/*
 * Counts live objects in two ways: one total for the module and one counter per class in a fixed
 * table. Created finds or claims the entry for a type and adds one; Destroyed looks the entry up
 * again and subtracts one. Entries are claimed from the front and never given back, so lookups and
 * Report may stop at the first entry without a type. Only claiming an entry takes the mutex;
 * finding an existing one just reads atomics.
 */
#include "Qel/QelModule.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {

std::atomic<uint32_t> g_ObjectCount{0};

constexpr std::size_t kMaxClassName = 48;

// `name` is written once, before `type` is published, and read only after `type` is seen.
struct LiveClass {
    std::atomic<const std::type_info*> type{nullptr};
    char name[kMaxClassName] = {};
    std::atomic<int32_t> count{0};
};

constexpr int kMaxLiveClasses = 32;
LiveClass g_LiveClasses[kMaxLiveClasses];
std::mutex g_RegisterMutex;

// The acquire load pairs with the release store in FindOrRegister, so whoever sees a type also
// sees its finished name. Types are compared by value because one class can have several type_info
// objects across modules.
LiveClass* FindClass(const std::type_info& type) {
    for (LiveClass& entry : g_LiveClasses) {
        const std::type_info* known = entry.type.load(std::memory_order_acquire);
        if (!known) {
            return nullptr;
        }
        if (*known == type) {
            return &entry;
        }
    }
    return nullptr;
}

// The class name of `type` without its namespaces ("CSearchClient"). GCC's type names are
// mangled and demangled here, once per class; other compilers' are readable already ("class
// TrelImpl::CSearchClient").
void WriteClassName(const std::type_info& type, char* out, std::size_t size) {
    const char* full = type.name();
#if defined(__GNUG__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(full, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        full = demangled;
    }
#endif
    const char* name = full;
    // Moves `name` past each colon or space, so "class TrelImpl::CSearchClient" ends at
    // "CSearchClient".
    for (const char* c = full; *c; ++c) {
        if (*c == ':' || *c == ' ') {
            name = c + 1;
        }
    }
    std::snprintf(out, size, "%s", name);
#if defined(__GNUG__)
    // `name` may point into this buffer, so it is freed only after the copy.
    std::free(demangled);
#endif
}

LiveClass* FindOrRegister(const std::type_info& type) {
    if (LiveClass* entry = FindClass(type)) {
        return entry;
    }
    std::lock_guard<std::mutex> lock(g_RegisterMutex);
    // Searches again under the lock, since another thread may have claimed an entry for this type
    // after FindClass missed it; otherwise one class could get two entries.
    for (LiveClass& entry : g_LiveClasses) {
        const std::type_info* known = entry.type.load(std::memory_order_acquire);
        if (known && *known == type) {
            return &entry;
        }
        if (!known) {
            WriteClassName(type, entry.name, sizeof entry.name);
            entry.type.store(&type, std::memory_order_release);
            return &entry;
        }
    }
    return nullptr; // table full: the class goes uncounted, the module count still holds
}

} // namespace

void IncrementObjectCount() {
    g_ObjectCount.fetch_add(1, std::memory_order_seq_cst);
}

void DecrementObjectCount() {
    g_ObjectCount.fetch_sub(1, std::memory_order_seq_cst);
}

uint32_t GetObjectCount() {
    return g_ObjectCount.load(std::memory_order_seq_cst);
}

namespace QelLiveObjects {

void Created(const std::type_info& type) {
    if (LiveClass* entry = FindOrRegister(type)) {
        entry->count.fetch_add(1, std::memory_order_relaxed);
    }
}

void Destroyed(const std::type_info& type) {
    if (LiveClass* entry = FindClass(type)) {
        entry->count.fetch_sub(1, std::memory_order_relaxed);
    }
}

const char* Report(char* buffer, unsigned size) {
    if (!buffer || size == 0) {
        return "";
    }
    buffer[0] = '\0';
    size_t used = 0;
    for (LiveClass& entry : g_LiveClasses) {
        if (!entry.type.load(std::memory_order_acquire)) {
            break;
        }
        const int32_t count = entry.count.load(std::memory_order_relaxed);
        if (count == 0 || used + 1 >= size) {
            continue;
        }
        const int n = std::snprintf(buffer + used, size - used, "%s%s=%d", used ? ", " : "",
                                    entry.name, count);
        if (n < 0) {
            break;
        }
        // snprintf returns the length it wanted, not what it wrote. With size 20,
        // "CSearchClient=1" uses 15; ", CSearchFuture=3" wants 17 more, and 32 is cut to 19, the
        // terminator's index.
        used = std::min<size_t>(size - 1, used + static_cast<size_t>(n));
    }
    return buffer;
}

} // namespace QelLiveObjects
