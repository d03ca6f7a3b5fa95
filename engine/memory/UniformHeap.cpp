/*
 * Carves blocks from the system heap into equal items and threads the unused ones on a free list.
 * The list lives inside the free items themselves, so freeing an item overwrites its first bytes,
 * and alloc and free only move the list's head. A second chain through the block starts lets the
 * destructor find every block.
 */
#include "engine/memory/UniformHeap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/report/ErrorReporter.h"

namespace {

constexpr std::size_t kLinkSize = sizeof(unsigned char*);

// Items sit at any byte offset, so links are copied rather than dereferenced.
unsigned char* readLink(const unsigned char* at) {
    unsigned char* link;
    std::memcpy(&link, at, kLinkSize);
    return link;
}

void writeLink(unsigned char* at, unsigned char* link) { std::memcpy(at, &link, kLinkSize); }

}  // namespace

UniformHeap::UniformHeap(std::size_t itemSize, std::size_t initialCount, std::size_t growCount)
    : growCount_(growCount), itemSize_(std::max(itemSize, kLinkSize)) {
    lock();
    if (initialCount > 0) addBlock(initialCount);
    unlock();
}

UniformHeap::~UniformHeap() {
    lock();
    while (blocks_ != nullptr) {
        // The link lies inside the block, so it is read before the block is freed.
        unsigned char* previous = readLink(blocks_);
        blockHeap_.free(blocks_);
        blocks_ = previous;
    }
    freeList_ = nullptr;
    unlock();
}

bool UniformHeap::addBlock(std::size_t count) {
    // Keeps the byte count below from overflowing; itemSize_ is at least kLinkSize, so the
    // division is sound.
    if (count > (std::numeric_limits<std::size_t>::max() - kLinkSize) / itemSize_) return false;
    auto* block = static_cast<unsigned char*>(blockHeap_.alloc(kLinkSize + count * itemSize_));
    if (block == nullptr) return false;

    writeLink(block, blocks_);
    blocks_ = block;
    // Item 0 links to the old free list and each item to the one before it,
    // so a fresh block hands out its items from the last to the first.
    unsigned char* link = freeList_;
    // With 8-byte links, 4 items of 16 bytes start at offsets 8, 24, 40 and 56, and 56 is handed
    // out first.
    unsigned char* item = block + kLinkSize;
    for (std::size_t i = 0; i < count; ++i, item += itemSize_) {
        writeLink(item, link);
        link = item;
    }
    freeList_ = link;
    return true;
}

void* UniformHeap::alloc(std::size_t size) {
    if (size > itemSize_) return nullptr;
    lock();
    if (freeList_ == nullptr) {
        // A grow count of 0 marks a fixed pool, which warns; a failed growth answers null
        // silently.
        if (growCount_ == 0) {
            reportWarning("memory/uniform_heap", 71, "UniformHeap out of items\n");
            unlock();
            return nullptr;
        }
        if (!addBlock(growCount_)) {
            unlock();
            return nullptr;
        }
    }
    unsigned char* item = freeList_;
    freeList_ = readLink(item);
    unlock();
    return item;
}

void UniformHeap::free(void* item) {
    if (item == nullptr) return;
    lock();
    auto* bytes = static_cast<unsigned char*>(item);
    writeLink(bytes, freeList_);
    freeList_ = bytes;
    unlock();
}

void* UniformHeap::realloc(void* item, std::size_t newSize) {
    // The size is checked before the null case, so an oversized request fails either way.
    if (newSize > itemSize_) return nullptr;
    if (item == nullptr) return alloc(newSize);
    return item;
}

std::size_t UniformHeap::blockCount() const {
    std::size_t count = 0;
    for (const unsigned char* block = blocks_; block != nullptr; block = readLink(block)) ++count;
    return count;
}
