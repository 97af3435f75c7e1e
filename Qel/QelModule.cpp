#include "Qel/QelModule.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::atomic<uint32_t> g_ObjectCount{0};

struct LiveClass {
    std::atomic<const std::type_info*> type{nullptr};
    std::atomic<const char*> name{nullptr};
    std::atomic<int32_t> count{0};
};

constexpr int kMaxLiveClasses = 32;
LiveClass g_LiveClasses[kMaxLiveClasses];
std::mutex g_RegisterMutex;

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

LiveClass* FindOrRegister(const std::type_info& type, const char* className) {
    if (LiveClass* entry = FindClass(type)) {
        return entry;
    }
    std::lock_guard<std::mutex> lock(g_RegisterMutex);
    for (LiveClass& entry : g_LiveClasses) {
        const std::type_info* known = entry.type.load(std::memory_order_acquire);
        if (known && *known == type) {
            return &entry;
        }
        if (!known) {
            entry.name.store(className, std::memory_order_relaxed);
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

void Created(const std::type_info& type, const char* className) {
    if (LiveClass* entry = FindOrRegister(type, className)) {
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
                                    entry.name.load(std::memory_order_relaxed), count);
        if (n < 0) {
            break;
        }
        used = std::min<size_t>(size - 1, used + static_cast<size_t>(n));
    }
    return buffer;
}

} // namespace QelLiveObjects
