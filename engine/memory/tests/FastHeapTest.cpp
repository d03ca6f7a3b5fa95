/*
 * Exercises the small-block heap through its public calls, using the hidden header byte, the
 * pools' block counts and the returned addresses as evidence of where each block came from. Most
 * tests run on a heap of their own, while the last one uses the process-wide heap. Several rely on
 * a pool handing out its most recently freed item first, so an equal address proves that an item
 * really went back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/memory/FastHeap.h"

namespace {

// Every test gets a fresh heap, so block counts start at 0 and no earlier test has touched the
// free lists.
class FastHeapTest : public testing::Test {
protected:
    FastHeap heap;

    // Writes a rising pattern that wraps after 255; holds expects the same start value to
    // recognise it.
    static void fill(void* block, std::size_t size, unsigned char first) {
        auto* bytes = static_cast<unsigned char*>(block);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(first + i);
    }
    static bool holds(const void* block, std::size_t size, unsigned char first) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] != static_cast<unsigned char>(first + i)) return false;
        }
        return true;
    }
};

TEST_F(FastHeapTest, poolsHaveItemSizes5To63AndGrowBy1024) {
    // Pool 3 is the first whose nominal size, 3 + 5 = 8, holds a 64-bit link without being rounded
    // up.
    for (int i = 3; i < FastHeap::kPoolCount; ++i) EXPECT_EQ(heap.pool(i).itemSize(), std::size_t(i) + 5) << i;
    // The smallest pools still hold a 64-bit free-list link.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(heap.pool(i).itemSize(), sizeof(void*)) << i;
    for (int i = 0; i < FastHeap::kPoolCount; ++i) {
        EXPECT_EQ(heap.pool(i).growCount(), 1024u);
        EXPECT_EQ(heap.pool(i).blockCount(), 0u);
    }
}

TEST_F(FastHeapTest, headerByteNamesThePoolOrTheSystemHeap) {
    struct Case {
        std::size_t size;
        int header;
    };
    // The header byte counts toward the item size: 5 bytes need 6 and land in pool 1, 62 need 63
    // and land in pool 58, and 63 need 64, which is past the last pool.
    const Case cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {30, 26}, {61, 57}, {62, 58}, {63, 255}, {4000, 255}};
    for (const Case& c : cases) {
        void* block = heap.alloc(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(FastHeap::headerOf(block), c.header) << c.size;
        // Filling the whole request and then freeing shows that the header in front survives
        // writes to the block.
        fill(block, c.size, 7);
        EXPECT_TRUE(holds(block, c.size, 7));
        heap.free(block);
    }
}

TEST_F(FastHeapTest, tinyRequestsShareThePoolAndGetDistinctBlocks) {
    void* zero = heap.alloc(0);
    void* four = heap.alloc(4);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(four, nullptr);
    EXPECT_NE(zero, four);
    EXPECT_EQ(FastHeap::headerOf(zero), 0);
    EXPECT_EQ(FastHeap::headerOf(four), 0);
    // One block of 1024 items serves both requests.
    EXPECT_EQ(heap.pool(0).blockCount(), 1u);
    heap.free(zero);
    heap.free(four);
}

TEST_F(FastHeapTest, freeingNullDoesNothing) {
    heap.free(nullptr);
    for (int i = 0; i < FastHeap::kPoolCount; ++i) EXPECT_EQ(heap.pool(i).blockCount(), 0u);
}

TEST_F(FastHeapTest, freedBlocksReturnToTheirPoolMostRecentFirst) {
    void* a = heap.alloc(20);
    void* b = heap.alloc(20);
    heap.free(a);
    heap.free(b);
    // b was freed last, so it is at the head of the list, with a behind it.
    EXPECT_EQ(heap.alloc(20), b);
    EXPECT_EQ(heap.alloc(20), a);
}

TEST_F(FastHeapTest, poolAddsASecondBlockAfter1024Items) {
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i) blocks.push_back(heap.alloc(10));
    // A request of 10 bytes needs 11 with its header, and 11 - 5 is pool 6.
    UniformHeap& pool = heap.pool(6);
    EXPECT_EQ(pool.blockCount(), 1u);

    heap.free(blocks[500]);
    // The free list was empty after 1024 requests, so the freed item is the only one available and
    // no growth happens.
    EXPECT_EQ(heap.alloc(10), blocks[500]);
    EXPECT_EQ(pool.blockCount(), 1u);

    // Now every item is in use again, and one more request forces the second block.
    blocks.push_back(heap.alloc(10));
    EXPECT_EQ(pool.blockCount(), 2u);
    for (void* block : blocks) heap.free(block);
}

TEST_F(FastHeapTest, reallocToSmallerPoolCopiesTheNewSize) {
    // 40 bytes come from pool 41 - 5 = 36, and the 10 asked for next from pool 6, so the contents
    // must move.
    void* block = heap.alloc(40);
    fill(block, 40, 1);
    void* smaller = heap.realloc(block, 10);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(FastHeap::headerOf(smaller), 6);
    EXPECT_TRUE(holds(smaller, 10, 1));
    // The old item went back to its pool.
    EXPECT_EQ(heap.alloc(40), block);
}

TEST_F(FastHeapTest, reallocToLargerCopiesTheOldUsableSize) {
    // A 2-byte request lives in pool 0, whose usable size is 4 bytes.
    void* block = heap.alloc(2);
    // All 4 usable bytes are filled, since realloc knows only the item size and not the 2 bytes
    // first asked for.
    fill(block, 4, 50);
    void* larger = heap.realloc(block, 30);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(FastHeap::headerOf(larger), 26);
    EXPECT_TRUE(holds(larger, 4, 50));
    // The old item is back at the head of pool 0.
    EXPECT_EQ(heap.alloc(2), block);

    // This step leaves the pools altogether: 500 bytes go to the system heap, and the 4 known
    // bytes must survive a second move.
    void* huge = heap.realloc(larger, 500);
    EXPECT_EQ(FastHeap::headerOf(huge), FastHeap::kSystemBlock);
    EXPECT_TRUE(holds(huge, 4, 50));
    heap.free(huge);
}

TEST_F(FastHeapTest, systemBlockStaysASystemBlockWhenShrunk) {
    void* block = heap.alloc(200);
    fill(block, 200, 9);
    // 3 bytes would fit pool 0, but a system block is resized in place of being moved to a pool.
    void* smaller = heap.realloc(block, 3);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(FastHeap::headerOf(smaller), FastHeap::kSystemBlock);
    EXPECT_TRUE(holds(smaller, 3, 9));
    void* grown = heap.realloc(smaller, 5000);
    EXPECT_EQ(FastHeap::headerOf(grown), FastHeap::kSystemBlock);
    EXPECT_TRUE(holds(grown, 3, 9));
    heap.free(grown);
}

TEST_F(FastHeapTest, reallocOfNullAllocates) {
    void* block = heap.realloc(nullptr, 12);
    ASSERT_NE(block, nullptr);
    // 12 bytes and the header make 13, and 13 - 5 is 8.
    EXPECT_EQ(FastHeap::headerOf(block), 8);
    heap.free(block);
}

TEST(GlobalFastHeapTest, isOneHeapReachedThroughReallocate) {
    FastHeap& heap = fastHeap();
    EXPECT_EQ(&heap, &fastHeap());
    void* block = reallocate(nullptr, 16);
    ASSERT_NE(block, nullptr);
    // The text has 15 characters, so copying 16 bytes includes the ending zero that the string
    // comparison needs.
    std::memcpy(block, "fifteen chars!!", 16);
    block = reallocate(block, 100);
    EXPECT_STREQ(static_cast<const char*>(block), "fifteen chars!!");
    EXPECT_EQ(FastHeap::headerOf(block), FastHeap::kSystemBlock);
    heap.free(block);
}

}  // namespace
