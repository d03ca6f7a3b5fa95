/*
 * Exercises a cache that hands out shared references to loaded sounds and keeps their total size
 * under a byte budget. Each test writes files into a temporary data folder, fetches them by name
 * and then asks which names are still loaded. The order of the get calls is what decides who is
 * unloaded, so it must not be rearranged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/sound/SoundCache.h"
#include "engine/sound/tests/DataFolderFixture.h"
#include "tests/support/SoundFiles.h"

namespace {

constexpr std::size_t kMiB = 1 << 20;

class SoundCacheTest : public DataFolderTest {
protected:
    // A cache of the test's own, apart from the one soundCache() returns, so byte counts start at
    // zero.
    SoundCache cache;
};

TEST_F(SoundCacheTest, theSameNameLoadsOnceAndGivesEachCallerAReference) {
    data.write("sound/a.wav", testsupport::pcmWav(1, 22050, 100));
    Ref<Sound> first = cache.get("sound/a.wav");
    ASSERT_TRUE(first);
    // Gone from disk: a second fetch can only be served from memory.
    std::filesystem::remove(data.path() / "sound/a.wav");
    Ref<Sound> second = cache.get("sound/a.wav");
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->refCount(), 3);  // the proxy and the two callers
    EXPECT_EQ(cache.bytesInUse(), static_cast<std::uint64_t>(first->size()));
}

TEST_F(SoundCacheTest, theLeastRecentlyFetchedAreUnloadedPastTheBudget) {
    // Sizes are chosen against the 10 MiB budget: two files make 8 MiB and fit, the third makes 12
    // MiB, and unloading one brings the total back to 8.
    for (const char* name : {"a.raw", "b.raw", "c.raw"}) data.write(name, std::string(4 * kMiB, 'x'));
    Ref<Sound> a = cache.get("a.raw");
    cache.get("b.raw");
    EXPECT_TRUE(cache.isLoaded("a.raw"));
    cache.get("c.raw");
    EXPECT_FALSE(cache.isLoaded("a.raw"));
    EXPECT_TRUE(cache.isLoaded("b.raw"));
    EXPECT_TRUE(cache.isLoaded("c.raw"));
    EXPECT_EQ(cache.bytesInUse(), 8 * kMiB);
    // A caller's reference keeps an evicted sound whole.
    ASSERT_NE(a->data(), nullptr);
    EXPECT_EQ(a->size(), static_cast<std::int32_t>(4 * kMiB));
}

TEST_F(SoundCacheTest, aFetchRenewsASoundsPlaceInTheOrder) {
    for (const char* name : {"a.raw", "b.raw", "c.raw"}) data.write(name, std::string(4 * kMiB, 'x'));
    cache.get("a.raw");
    cache.get("b.raw");
    // This second fetch moves a behind b in the order, so when c pushes the total to 12 MiB it is
    // b that goes.
    cache.get("a.raw");
    cache.get("c.raw");
    EXPECT_TRUE(cache.isLoaded("a.raw"));
    EXPECT_FALSE(cache.isLoaded("b.raw"));
}

TEST_F(SoundCacheTest, oneSoundOverTheBudgetUnloadsAllOthersButStays) {
    data.write("a.raw", std::string(kMiB, 'x'));
    data.write("b.raw", std::string(kMiB, 'x'));
    // One byte over the budget on its own, so even unloading a and b cannot bring the total under
    // it. The sound just fetched is still kept and returned.
    data.write("big.raw", std::string(SoundCache::kBudget + 1, 'x'));
    cache.get("a.raw");
    cache.get("b.raw");
    Ref<Sound> big = cache.get("big.raw");
    ASSERT_TRUE(big);
    EXPECT_FALSE(cache.isLoaded("a.raw"));
    EXPECT_FALSE(cache.isLoaded("b.raw"));
    EXPECT_TRUE(cache.isLoaded("big.raw"));
}

TEST_F(SoundCacheTest, aNameThatFailsAnswersNullEveryTimeAndIsTriedAgain) {
    EXPECT_FALSE(cache.get("missing.wav"));
    EXPECT_FALSE(cache.get("missing.wav"));
    EXPECT_FALSE(cache.isLoaded("missing.wav"));
    EXPECT_EQ(cache.bytesInUse(), 0u);
    // The failures above left no lasting mark on the name: once the file exists, the same call
    // loads it.
    data.write("missing.wav", testsupport::pcmWav(2, 22050, 10));
    EXPECT_TRUE(cache.get("missing.wav"));
}

TEST_F(SoundCacheTest, namesCompareExactly) {
    data.write("a.wav", testsupport::pcmWav(1, 22050, 10));
    Ref<Sound> lower = cache.get("a.wav");
    Ref<Sound> upper = cache.get("A.wav");  // found by the folder device's case rule, but its own entry
    ASSERT_TRUE(lower);
    ASSERT_TRUE(upper);
    EXPECT_NE(lower.get(), upper.get());
}

// 10 * 1024 * 1024 = 10485760. The eviction tests pick their file sizes to suit this figure.
TEST(SoundCacheSingletonTest, theOneCacheHasATenMebibyteBudget) { EXPECT_EQ(soundCache().budget(), 10485760u); }

}  // namespace
