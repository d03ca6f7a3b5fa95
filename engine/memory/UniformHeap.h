#pragma once
// A pool of equal-sized items. Items come from blocks taken from the system
// heap and go back to a free list; blocks are kept until the pool is destroyed.
// Items carry no alignment beyond one byte: links inside them are copied
// bytewise.

#include <cstddef>

#include "engine/memory/Heap.h"
#include "engine/memory/LargeHeap.h"

class UniformHeap : public Heap {
public:
    /// Items hold at least one free-list link; a grow count of 0 makes the
    /// pool fixed at its initial items.
    UniformHeap(std::size_t itemSize, std::size_t initialCount, std::size_t growCount);
    ~UniformHeap() override;

    /// One item; null when size exceeds the item size, or when a fixed pool
    /// is empty (after a warning) or the system heap refuses a new block.
    void* alloc(std::size_t size) override;
    /// Puts the item at the front of the free list; null is ignored.
    void free(void* item) override;
    /// An item comes back unchanged while newSize fits it; a larger size
    /// answers null and leaves the item alone. Null allocates one item.
    void* realloc(void* item, std::size_t newSize) override;

    std::size_t itemSize() const { return itemSize_; }
    std::size_t growCount() const { return growCount_; }
    /// The number of blocks taken from the system heap so far.
    std::size_t blockCount() const;

private:
    bool addBlock(std::size_t count);

    unsigned char* blocks_ = nullptr;    // newest block; each starts with a link to the one before
    unsigned char* freeList_ = nullptr;  // first free item; each starts with a link to the next
    std::size_t growCount_;
    std::size_t itemSize_;
    LargeHeap blockHeap_;
};
