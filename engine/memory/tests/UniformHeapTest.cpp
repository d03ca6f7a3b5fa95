/*
 * Tests the fixed-size pool directly: item size, the order in which items are handed out, growth,
 * and what happens when a pool runs dry. A grow count of 0 in the constructor makes a fixed pool,
 * and an initial count of 0 delays the first block until the first request. Addresses and block
 * counts show which item was reused and when memory was taken.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/memory/UniformHeap.h"
#include "tests/support/WarningCapture.h"

namespace {

// Integers let the distance between two items be compared without pointer arithmetic.
std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(UniformHeapTest, itemSizeLeavesRoomForTheFreeListLink) {
    EXPECT_EQ(UniformHeap(1, 0, 4).itemSize(), sizeof(void*));
    EXPECT_EQ(UniformHeap(13, 0, 4).itemSize(), 13u);
}

TEST(UniformHeapTest, freshBlockHandsOutItemsFromLastToFirst) {
    UniformHeap heap(16, 4, 0);
    EXPECT_EQ(heap.blockCount(), 1u);
    void* items[4];
    for (void*& item : items) item = heap.alloc(16);
    // Each item must lie 16 bytes above the one handed out after it; the subtraction is unsigned,
    // so the opposite order would give a huge number.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(address(items[i - 1]) - address(items[i]), 16u) << i;
}

TEST(UniformHeapTest, freedItemsComeBackMostRecentlyFreedFirst) {
    UniformHeap heap(12, 0, 8);
    void* a = heap.alloc(12);
    void* b = heap.alloc(12);
    void* c = heap.alloc(12);
    heap.free(a);
    heap.free(c);
    EXPECT_EQ(heap.alloc(12), c);
    EXPECT_EQ(heap.alloc(12), a);
    heap.free(b);
    // A request smaller than the item still takes a whole item.
    EXPECT_EQ(heap.alloc(1), b);
}

TEST(UniformHeapTest, growsByItsGrowCountOnlyWhenTheFreeListIsEmpty) {
    UniformHeap heap(10, 0, 3);
    EXPECT_EQ(heap.blockCount(), 0u);
    std::vector<void*> items;
    for (int i = 0; i < 3; ++i) items.push_back(heap.alloc(10));
    EXPECT_EQ(heap.blockCount(), 1u);
    heap.free(items[1]);
    // The third request emptied the list, so the item just freed is the only one to hand out.
    EXPECT_EQ(heap.alloc(10), items[1]);
    EXPECT_EQ(heap.blockCount(), 1u);
    void* fourth = heap.alloc(10);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(heap.blockCount(), 2u);
}

TEST(UniformHeapTest, itemsOfOddSizesHoldTheirBytes) {
    // Items of 13 bytes sit at unaligned offsets; the links must not corrupt live items.
    UniformHeap heap(13, 0, 5);
    std::vector<unsigned char*> items;
    // Twelve items at 5 per block span three blocks.
    for (int i = 0; i < 12; ++i) {
        auto* item = static_cast<unsigned char*>(heap.alloc(13));
        std::memset(item, i, 13);
        items.push_back(item);
    }
    // Freeing every other item writes links right beside live items, whose 13 bytes must all stay
    // as they were.
    for (int i = 0; i < 12; i += 2) heap.free(items[i]);
    for (int i = 1; i < 12; i += 2) {
        for (int k = 0; k < 13; ++k) ASSERT_EQ(items[i][k], i) << i << ":" << k;
    }
}

TEST(UniformHeapTest, fixedPoolYieldsItsItemsThenWarnsAndAnswersNull) {
    testsupport::WarningCapture warnings;
    UniformHeap heap(8, 2, 0);
    void* a = heap.alloc(8);
    void* b = heap.alloc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(heap.alloc(8), nullptr);
    ASSERT_EQ(warnings.count(), 1u);
    // The second line break follows the one that ends the pool's own message.
    EXPECT_EQ(warnings.lines()[0], "memory/uniform_heap(71): warning: UniformHeap out of items\n\n");
    heap.free(a);
    // A fixed pool recovers as soon as an item comes back, without a new block.
    EXPECT_EQ(heap.alloc(8), a);
    EXPECT_EQ(heap.blockCount(), 1u);
}

TEST(UniformHeapTest, reallocKeepsTheItemWhileTheSizeFits) {
    UniformHeap heap(16, 0, 4);
    void* item = heap.alloc(16);
    EXPECT_EQ(heap.realloc(item, 3), item);
    EXPECT_EQ(heap.realloc(item, 16), item);
    // A larger size cannot be met by an item; the item stays the caller's.
    EXPECT_EQ(heap.realloc(item, 17), nullptr);
    void* fresh = heap.realloc(nullptr, 16);
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, item);
}

TEST(UniformHeapTest, allocLargerThanAnItemAnswersNull) {
    UniformHeap heap(16, 0, 4);
    EXPECT_EQ(heap.alloc(17), nullptr);
    // The size is refused before the pool tries to grow.
    EXPECT_EQ(heap.blockCount(), 0u);
}

TEST(UniformHeapTest, freeingNullDoesNothing) {
    UniformHeap heap(16, 1, 0);
    heap.free(nullptr);
    // The pool's single item is handed out once; had the null been put on the list, the next
    // request would not find it empty.
    EXPECT_NE(heap.alloc(16), nullptr);
    testsupport::WarningCapture warnings;
    EXPECT_EQ(heap.alloc(16), nullptr);
}

}  // namespace
