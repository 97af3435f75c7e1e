#include "tests/OutOfMemory/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations on the armed thread still allowed before the failing one; negative when unarmed.
// Other threads (a worker, the reaper) allocate as they always do.
thread_local long t_AllowedBeforeFailure = -1;
thread_local bool t_Failed = false;

void* Allocate(std::size_t size, void* caller) {
    if (t_AllowedBeforeFailure == 0 && TrelTest::IsInThisProgram(caller)) {
        t_AllowedBeforeFailure = -1;
        t_Failed = true;
        throw std::bad_alloc();
    }
    if (t_AllowedBeforeFailure > 0 && TrelTest::IsInThisProgram(caller)) {
        --t_AllowedBeforeFailure;
    }
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

namespace TrelTest {

void FailAllocationAfter(long allowed) {
    t_Failed = false;
    t_AllowedBeforeFailure = allowed;
}

bool DisarmAllocationFailure() {
    t_AllowedBeforeFailure = -1;
    return t_Failed;
}

} // namespace TrelTest

// The whole program's allocations go through here, so every operator new of the plug-in's code
// linked into this test can be made to fail. Only allocations made by code in this program
// count: Qt's own objects are not made to survive a failed allocation inside Qt.
void* operator new(std::size_t size) {
    return Allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return Allocate(size, __builtin_return_address(0));
}
// The non-throwing forms too, so that every block here comes from one allocator and goes back
// to it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, __builtin_return_address(0));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, __builtin_return_address(0));
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
// What a constructor that throws after a non-throwing new gives its block back through.
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
