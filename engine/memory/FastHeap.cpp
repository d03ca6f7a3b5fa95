/*
 * Serves small requests from an array of fixed-size pools and the rest from the system heap. The
 * byte written in front of each block by alloc is what free and realloc read to find its owner, so
 * callers must hand back exactly the pointer they got. The pool array itself lives in memory from
 * large_.
 */
#include "engine/memory/FastHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kHeaderSize = 1;
constexpr std::size_t kFirstSystemNeed = FastHeap::kSmallestItem + FastHeap::kPoolCount;  // 64

}  // namespace

FastHeap::FastHeap() {
    pools_ = static_cast<UniformHeap*>(large_.alloc(sizeof(UniformHeap) * kPoolCount));
    if (pools_ == nullptr) throw std::bad_alloc();
    for (int i = 0; i < kPoolCount; ++i) {
        // The pools start empty, so building the heap takes memory for the pool array alone.
        new (&pools_[i]) UniformHeap(static_cast<std::size_t>(i) + kSmallestItem, 0, kPoolGrowCount);
    }
}

FastHeap::~FastHeap() {
    // Each pool must give back its blocks before the array that holds the pools is freed.
    for (int i = kPoolCount - 1; i >= 0; --i) pools_[i].~UniformHeap();
    large_.free(pools_);
}

void* FastHeap::alloc(std::size_t size) {
    // Without this check, adding the header could wrap to 0 and yield a tiny block.
    if (size > std::numeric_limits<std::size_t>::max() - kHeaderSize) return nullptr;
    const std::size_t need = std::max(size + kHeaderSize, kSmallestItem);
    std::uint8_t* block;
    std::uint8_t header;
    if (need >= kFirstSystemNeed) {
        block = static_cast<std::uint8_t*>(large_.alloc(need));
        header = kSystemBlock;
    } else {
        // For example, 30 bytes need 31 with the header, giving pool 31 - 5 = 26.
        header = static_cast<std::uint8_t>(need - kSmallestItem);
        block = static_cast<std::uint8_t*>(pools_[header].alloc(need));
    }
    if (block == nullptr) return nullptr;
    block[0] = header;
    return block + kHeaderSize;
}

void FastHeap::free(void* block) {
    if (block == nullptr) return;
    std::uint8_t* start = static_cast<std::uint8_t*>(block) - kHeaderSize;
    if (start[0] == kSystemBlock) {
        large_.free(start);
    } else {
        pools_[start[0]].free(start);
    }
}

void* FastHeap::realloc(void* block, std::size_t newSize) {
    if (block == nullptr) return alloc(newSize);
    std::uint8_t* start = static_cast<std::uint8_t*>(block) - kHeaderSize;
    if (start[0] == kSystemBlock) {
        if (newSize > std::numeric_limits<std::size_t>::max() - kHeaderSize) return nullptr;
        // The header moves with the contents, so the block stays a system block even when it
        // shrinks to pool size.
        auto* moved = static_cast<std::uint8_t*>(large_.realloc(start, newSize + kHeaderSize));
        return moved != nullptr ? moved + kHeaderSize : nullptr;
    }
    void* fresh = alloc(newSize);
    if (fresh == nullptr) return nullptr;
    // The usable part of a pool item is its size less the header byte.
    const std::size_t oldUsable = static_cast<std::size_t>(start[0]) + kSmallestItem - kHeaderSize;
    std::memcpy(fresh, block, std::min(newSize, oldUsable));
    // The old item is freed only after the copy, because freeing overwrites its first bytes with a
    // link.
    pools_[start[0]].free(start);
    return fresh;
}

FastHeap& fastHeap() {
    // Built in system memory and never destroyed: blocks may be freed by
    // static destructors that run after any destructor of ours would.
    static FastHeap* heap = [] {
        void* memory = std::malloc(sizeof(FastHeap));
        if (memory == nullptr) throw std::bad_alloc();
        return new (memory) FastHeap();
    }();
    return *heap;
}

void* reallocate(void* block, std::size_t newSize) { return fastHeap().realloc(block, newSize); }
