// The hash pool and the Direct3D renderer's texture caches.

#include <gtest/gtest.h>

#include "engine/render/DirectX7_Render/DirectX7Caches.h"
#include "engine/sprite/SpriteAnimation.h"
#include "tests/support/WarningCapture.h"

namespace {

// The pool is called before and after init, since an add to an uninitialised pool must return -1
// with a warning and store nothing usable.
TEST(HashPoolTest, keysShareBucketsModuloTheCountAndAreToldApartByKey) {
    HashPool pool;
    // 2092 is 2087 + 5, so with 2087 buckets both keys leave remainder 5 and land in one chain.
    // Changing the count passed to init means choosing a new second key.
    int five = 5, other = 2092;
    {
        testsupport::WarningCapture warnings;
        EXPECT_EQ(pool.add(1, &five), -1);
        EXPECT_TRUE(warnings.contains("Attempt to put into uninitialised HashPool"));
    }
    pool.init(2087);
    EXPECT_EQ(pool.bucketOf(5), pool.bucketOf(2092));
    EXPECT_EQ(pool.add(5, &five), 1);
    EXPECT_EQ(pool.add(2092, &other), 1);
    EXPECT_EQ(pool.find(5), &five);
    EXPECT_EQ(pool.find(2092), &other);
    // The newer node is at the front of the shared chain.
    EXPECT_EQ(pool.bucket(pool.bucketOf(5))->key, 2092u);
    {
        testsupport::WarningCapture warnings;
        // A duplicate key is refused with 0, and the value stored first stays in place, as the
        // find and item count below confirm.
        EXPECT_EQ(pool.add(5, &other), 0);
        EXPECT_TRUE(warnings.contains("Key already present on add"));
    }
    EXPECT_EQ(pool.find(5), &five);
    EXPECT_EQ(pool.itemCount(), 2u);
    pool.flush();
    EXPECT_EQ(pool.find(5), nullptr);
    EXPECT_EQ(pool.bucketCount(), 2087u);
}

// Builds a texture with no surface: the tile cache files it by key, frame index and frame count
// alone.
Ref<DD7Texture> frameTexture(std::int32_t key, std::int32_t frame, std::int32_t count) {
    Ref<DD7Texture> t = makeRef<DD7Texture>();
    t->key = key;
    t->frameIndex = frame;
    t->frameCount = count;
    return t;
}

// The first texture of a key sizes the array from its frame count, so 3 slots exist while only 0
// and 1 are filled. The pool counts arrays, not textures: three textures under two keys give 2
// items.
TEST(DirectX7TileCacheTest, framesOfATileFillTheSlotsOfOneArray) {
    Ref<DirectX7TileCache> cache = makeRef<DirectX7TileCache>(nullptr, 0, 10);
    Ref<DD7Texture> first = frameTexture(5, 0, 3), second = frameTexture(5, 1, 3), near = frameTexture(2092, 0, 1);
    cache->addTexture(first);
    cache->addTexture(second);
    cache->addTexture(near);
    const TextureArray* array = cache->findArray(5);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->textures.size(), 3u);
    EXPECT_EQ(array->textures[1].get(), second.get());
    EXPECT_EQ(cache->pool().itemCount(), 2u);
    // Frame counters wrap, also below zero; an empty slot is not cached.
    EXPECT_EQ(cache->findTexture(5, 4), second.get());
    // With 3 frames, 4 wraps to 1 and -3 wraps to 0; with a single frame, 7 wraps to 0.
    EXPECT_EQ(cache->findTexture(5, -3), first.get());
    EXPECT_EQ(cache->findTexture(5, 2), nullptr);
    EXPECT_EQ(cache->findTexture(2092, 7), near.get());
    EXPECT_EQ(cache->findTexture(6, 0), nullptr);
    // A texture already in a slot is let go.
    Ref<DD7Texture> again = frameTexture(5, 1, 3);
    cache->addTexture(again);
    // A count of 1 means only this test's own Ref is left, so the cache dropped its hold when the
    // slot was overwritten.
    EXPECT_EQ(second->refCount(), 1);
    cache->releaseTextures();
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(cache->findTexture(5, 0), nullptr);
    EXPECT_EQ(cache->getTile(0), nullptr);
}

TEST(DirectX7SpriteCacheTest, serialsStartAtOneAndTheTableGrowsBy500AtItsSize) {
    Ref<DirectX7SpriteCache> cache = makeRef<DirectX7SpriteCache>(nullptr, 0, 10000);
    EXPECT_EQ(cache->getAnimation(0, 0), nullptr);
    EXPECT_EQ(cache->nextSerial(), 0);
    EXPECT_EQ(cache->keySlots(), 10000u);
    std::vector<Ref<SpriteAnimation>> descriptors;
    // Keeping every descriptor in the vector guarantees 10000 distinct live objects, so no serial
    // can be asked for twice by accident.
    for (int i = 0; i < 10000; ++i) descriptors.push_back(makeRef<SpriteAnimation>());
    EXPECT_EQ(cache->serialFor(*descriptors[0]), 1);
    EXPECT_EQ(cache->serialFor(*descriptors[0]), 1);
    // Hands out serials 2 to 9999. The table's slots run from 0 to 9999, so it still fits; serial
    // 10000 is the first without a slot and brings the growth to 10500.
    for (int i = 1; i < 9999; ++i) cache->serialFor(*descriptors[static_cast<std::size_t>(i)]);
    EXPECT_EQ(cache->keySlots(), 10000u);
    EXPECT_EQ(cache->serialFor(*descriptors[9999]), 10000);
    EXPECT_EQ(cache->keySlots(), 10500u);
}

TEST(DirectX7SpriteCacheTest, layerTexturesLiveInTheCacheUntilPurged) {
    Ref<DirectX7SpriteCache> cache = makeRef<DirectX7SpriteCache>(nullptr, 0, 10);
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->resize(2, 3);
    Ref<DD7Texture> texture = makeRef<DD7Texture>();
    cache->setLayerTexture(animation.get(), 1, 2, 3, texture);
    cache->setLayerTexture(animation.get(), 2, 0, 0, texture);  // past the frames: ignored
    EXPECT_EQ(cache->layerTexture(animation.get(), 1, 2, 3), texture.get());
    EXPECT_EQ(cache->layerTexture(animation.get(), 1, 2, 2), nullptr);
    EXPECT_EQ(cache->textureCount(), 1u);
    cache->purgeTextures();
    EXPECT_EQ(cache->layerTexture(animation.get(), 1, 2, 3), nullptr);
    // The purge gives up the cache's reference, leaving only the local one.
    EXPECT_EQ(texture->refCount(), 1);
}

}  // namespace
