/*
 * Drives MRUCache through a subclass whose load step makes objects of a fixed reported size and
 * which logs each load and each removal. The tests call get() and then compare keys(), used() and
 * the logs, so they fix which entry goes as well as how many remain. Keys are listed with the most
 * recently used first, and eviction takes from the far end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/Ref.h"
#include "engine/render/MRUCache.h"

namespace {

class Sized : public Object {
public:
    Sized(std::size_t size, bool pinned) : size_(size), pinned_(pinned) {}
    std::size_t memorySize() const override { return size_; }
    bool isPinned() const override { return pinned_; }

private:
    std::size_t size_;
    bool pinned_;
};

/// Loads objects of a fixed size; keys listed in `failing` fail, keys in `pinned` are pinned.
class TestCache : public MRUCache {
public:
    TestCache(std::int32_t limit, std::size_t slots, std::size_t size) : MRUCache(limit, slots), size_(size) {}
    std::vector<std::int32_t> loads;
    std::vector<std::int32_t> removed;
    std::vector<std::int32_t> failing;
    std::vector<std::int32_t> pinned;

protected:
    Object* load(std::int32_t key) override {
        // Logged before the failure check, so a failed load counts as well; the test of repeated
        // failures relies on that.
        loads.push_back(key);
        for (std::int32_t f : failing) {
            if (f == key) return nullptr;
        }
        bool pin = false;
        for (std::int32_t p : pinned) pin = pin || p == key;
        return new Sized(size_, pin);
    }
    void onRemove(Entry& entry) override { removed.push_back(entry.key); }

private:
    std::size_t size_;
};

// The total may end above the limit. Two loads make 120 against a limit of 100 and both stay; the
// third would make 180, so key 1 goes and the total is 120 again.
TEST(MRUCacheTest, aLimitOf100WithThreeLoadsOf60KeepsTwoThenEvictsTheOldest) {
    Ref<TestCache> cache = makeRef<TestCache>(100, 10, 60);
    cache->get(1);
    cache->get(2);
    EXPECT_EQ(cache->used(), 120u) << "only one entry was listed when eviction ran";
    EXPECT_EQ(cache->keys(), (std::vector<std::int32_t>{2, 1}));
    cache->get(3);
    EXPECT_EQ(cache->keys(), (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(cache->used(), 120u);
    EXPECT_EQ(cache->removed, std::vector<std::int32_t>{1});
    EXPECT_FALSE(cache->isCached(1));
}

TEST(MRUCacheTest, aHitMovesTheKeyToTheFrontSoTheOtherIsEvictedNext) {
    Ref<TestCache> cache = makeRef<TestCache>(100, 10, 60);
    Object* first = cache->get(1);
    cache->get(2);
    EXPECT_EQ(cache->get(1), first);
    // The second get(1) adds no load, which shows that a hit returns the held object and only
    // changes the order.
    EXPECT_EQ(cache->loads, (std::vector<std::int32_t>{1, 2}));
    cache->get(3);
    EXPECT_EQ(cache->keys(), (std::vector<std::int32_t>{3, 1}));
}

TEST(MRUCacheTest, limitsThatKeepEverything) {
    // A limit of 0 means no limit: fifty objects of 1000000 each stay without a removal.
    Ref<TestCache> unlimited = makeRef<TestCache>(0, 50, 1000000);
    for (std::int32_t k = 0; k < 50; ++k) unlimited->get(k);
    EXPECT_EQ(unlimited->keys().size(), 50u);
    EXPECT_TRUE(unlimited->removed.empty());

    Ref<TestCache> pinned = makeRef<TestCache>(100, 10, 60);
    // Must be set before get(1), because load() reads the list when it makes the object.
    pinned->pinned = {1};
    pinned->get(1);
    pinned->get(2);
    pinned->get(3);
    EXPECT_EQ(pinned->keys(), (std::vector<std::int32_t>{3, 2, 1})) << "a pinned last entry stops eviction";
    EXPECT_EQ(pinned->used(), 180u);
}

TEST(MRUCacheTest, keysWithoutSlotsAndFailedLoadsLeaveNoEntry) {
    // Four slots accept keys 0 to 3. Keys 4 and -1 are turned away before load() runs, so the log
    // below holds just the two tries for key 2.
    Ref<TestCache> cache = makeRef<TestCache>(100, 4, 10);
    EXPECT_EQ(cache->get(4), nullptr);
    EXPECT_EQ(cache->get(-1), nullptr);
    cache->failing = {2};
    EXPECT_EQ(cache->get(2), nullptr);
    EXPECT_EQ(cache->get(2), nullptr);
    EXPECT_EQ(cache->loads, (std::vector<std::int32_t>{2, 2})) << "asked again each time";
    EXPECT_TRUE(cache->keys().empty());
    EXPECT_EQ(cache->used(), 0u);
}

}  // namespace
