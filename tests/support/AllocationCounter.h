#pragma once
// Counts heap allocations made on the calling thread, to prove that a hot path does not allocate.
// Include this header in exactly one .cpp of a test executable: it replaces global operator new.
//
//   dorvek::test::AllocationScope scope;
//   ... code under test ...
//   EXPECT_EQ(scope.Count(), 0);

#include <cstddef>
#include <cstdlib>
#include <new>

#include "tests/support/AllocationScope.h"

void* operator new(std::size_t size) {
    ++dorvek::test::allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    ++dorvek::test::allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
