#pragma once
// The allocator interface every heap of the engine answers.

#include <cstddef>

#include "engine/memory/CriticalSection.h"

class Heap : public CriticalSection {
public:
    Heap() = default;
    virtual ~Heap() = default;

    /// A block of at least size bytes, or null.
    virtual void* alloc(std::size_t size) = 0;
    /// Gives a block back; null is ignored.
    virtual void free(void* block) = 0;
    /// A block of at least newSize bytes holding the old contents, or null
    /// (the old block then stays valid).
    virtual void* realloc(void* block, std::size_t newSize) = 0;
};
