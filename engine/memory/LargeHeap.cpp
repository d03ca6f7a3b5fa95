/*
 * Passes each request straight to the C library and keeps no records.
 */
#include "engine/memory/LargeHeap.h"

#include <cstdlib>

void* LargeHeap::alloc(std::size_t size) { return std::malloc(size); }

void LargeHeap::free(void* block) { std::free(block); }

void* LargeHeap::realloc(void* block, std::size_t newSize) { return std::realloc(block, newSize); }
