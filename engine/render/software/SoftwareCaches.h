#pragma once
// The software renderer's caches of the attached map's drawing resources:
// tile images by tile id, and sprite animations (loaded with their images)
// by a serial number stored in the map's own animation descriptor.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/object/Ref.h"
#include "engine/render/MRUCache.h"

class MapManager;
class SpriteAnimation;
class TileData;

class SoftwareTileCache : public MRUCache {
public:
    /// The map is not retained.
    SoftwareTileCache(MapManager* map, std::int32_t limit, std::size_t keySlots);

    /// Null for tile 0, for ids past the map's tile table and for tiles that cannot be read.
    TileData* getTile(std::uint16_t tileId);

    /// The tile's "<tile>" and "<tiledata>" records read from its file; null when they cannot be.
    static TileData* loadTileData(MapManager& map, std::uint16_t tileId);

protected:
    Object* load(std::int32_t key) override;

private:
    MapManager* map_;
};

/// The keys one sprite cache gives the map's animation descriptors. A key
/// stored in a descriptor counts only where this cache gave it to that very
/// descriptor: an earlier cache of the map, or another render's, may have
/// stored one that names another animation here.
class SpriteCacheKeys {
public:
    /// The descriptor's key in this cache; a new one (from 1 up) when the
    /// stored key is not this cache's.
    std::int32_t keyFor(SpriteAnimation& descriptor);
    /// The last key given out (0 before the first).
    std::int32_t lastKey() const { return static_cast<std::int32_t>(owners_.size()) - 1; }

private:
    /// The descriptor each key went to (compared, never followed); key 0 is none.
    std::vector<const SpriteAnimation*> owners_{nullptr};
};

class SoftwareSpriteCache : public MRUCache {
public:
    /// Index slots are added this many at a time.
    static constexpr std::size_t kIndexStep = 500;

    /// The map is not retained.
    SoftwareSpriteCache(MapManager* map, std::int32_t limit, std::size_t keySlots);

    /// A copy of the sprite's animation with its images; null for sprite 0,
    /// ids past the map's sprite table, missing animations and unreadable files.
    SpriteAnimation* getAnimation(std::uint16_t spriteId, std::uint16_t animation);

    /// The last key handed out.
    std::int32_t nextKey() const { return keys_.lastKey(); }

    /// The map's descriptor of the sprite's animation, told its sprite; null for
    /// sprite 0, ids past the map's sprite table and missing animations.
    static SpriteAnimation* findDescriptor(MapManager* map, std::uint16_t spriteId, std::uint16_t animation);
    /// A copy of the descriptor with its images read from its sprite's file;
    /// null when the file cannot be read.
    static Ref<SpriteAnimation> loadImages(const SpriteAnimation& descriptor);

protected:
    Object* load(std::int32_t key) override;

private:
    SpriteCacheKeys keys_;
    MapManager* map_;
    /// The descriptor whose key is being loaded.
    SpriteAnimation* loading_ = nullptr;
};
