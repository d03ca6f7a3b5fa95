// The key a sprite cache stores in the map's animation descriptor outlives
// that cache: a later cache (after a purge or a render change) must neither
// take it for one of its own nor lose the animation because of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/render/DirectX7_Render/DirectX7Caches.h"
#include "engine/render/software/SoftwareCaches.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "tests/support/TempDir.h"

namespace {

/// One cache kind: a new cache over the map, and its animation lookup.
struct CacheKind {
    const char* name;
    std::function<Ref<MRUCache>(MapManager*)> make;
    std::function<SpriteAnimation*(MRUCache&, std::uint16_t)> animation;
};

void PrintTo(const CacheKind& kind, std::ostream* os) { *os << kind.name; }

class SpriteCacheKeysTest : public testing::TestWithParam<CacheKind> {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        writeSprite("sprites/two.spr", 2);
        writeSprite("sprites/three.spr", 3);
        two = map.getSpriteId("sprites/two.spr");
        three = map.getSpriteId("sprites/three.spr");
        ASSERT_NE(two, 0);
        ASSERT_NE(three, 0);
    }
    void TearDown() override { fileManager().resetForTests(); }

    /// A sprite whose one animation has the given number of frames.
    void writeSprite(const std::string& name, int frames) {
        Ref<Sprite> sprite = makeRef<Sprite>();
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        animation->setName(String("anim"));
        animation->resize(frames, 1);
        sprite->addAnimation(animation.get());
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        sprite->write(out);
        ASSERT_TRUE(out.good());
        folder.write(name, std::string(file->text().c_str(), file->text().length()));
    }

    std::int32_t framesOf(MRUCache& cache, std::uint16_t sprite) {
        SpriteAnimation* animation = GetParam().animation(cache, sprite);
        return animation != nullptr ? animation->frameCount() : -1;
    }

    testsupport::TempDir folder;
    MapManager map;
    std::uint16_t two = 0;
    std::uint16_t three = 0;
};

TEST_P(SpriteCacheKeysTest, aLaterCacheNeverTakesAnEarlierCachesKeyForOneOfItsOwn) {
    Ref<MRUCache> first = GetParam().make(&map);
    EXPECT_EQ(framesOf(*first, two), 2);
    // A purge or a new render: the next cache starts its keys afresh.
    Ref<MRUCache> second = GetParam().make(&map);
    EXPECT_EQ(framesOf(*second, three), 3);
    EXPECT_EQ(framesOf(*second, two), 2);
    EXPECT_EQ(framesOf(*second, three), 3);
    // Two caches alive at once (a picture drawn by another render) keep apart too.
    EXPECT_EQ(framesOf(*first, two), 2);
    EXPECT_EQ(framesOf(*first, three), 3);
    EXPECT_EQ(framesOf(*second, two), 2);
}

TEST_P(SpriteCacheKeysTest, aKeyPastTheNewCachesTableStillFindsItsAnimation) {
    // An earlier cache that gave out 700 keys left this one in the descriptor.
    map.getSprite(two)->getAnimation(0)->setCacheKey(700);
    Ref<MRUCache> cache = GetParam().make(&map);
    EXPECT_EQ(framesOf(*cache, two), 2);
    EXPECT_EQ(framesOf(*cache, two), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Caches, SpriteCacheKeysTest,
    testing::Values(CacheKind{"software",
                              [](MapManager* map) { return Ref<MRUCache>(makeRef<SoftwareSpriteCache>(map, 0, 500)); },
                              [](MRUCache& cache, std::uint16_t sprite) {
                                  return static_cast<SoftwareSpriteCache&>(cache).getAnimation(sprite, 0);
                              }},
                    CacheKind{"direct3d",
                              [](MapManager* map) { return Ref<MRUCache>(makeRef<DirectX7SpriteCache>(map, 0, 500)); },
                              [](MRUCache& cache, std::uint16_t sprite) {
                                  return static_cast<DirectX7SpriteCache&>(cache).getAnimation(sprite, 0);
                              }}));

}  // namespace
