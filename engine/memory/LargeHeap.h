#pragma once
// The system heap behind the engine's pools and large blocks.

#include "engine/memory/Heap.h"

class LargeHeap : public Heap {
public:
    void* alloc(std::size_t size) override;
    void free(void* block) override;
    void* realloc(void* block, std::size_t newSize) override;
};
