#pragma once
// The Direct3D renderer's caches. Tiles: the software tile cache's tile
// data, plus per tile id one texture per animation frame in a hash pool.
// Sprites: animations loaded on demand, with the textures of their layers.
// Both are made without a memory limit: textures go when the renderer
// purges, when the display loses its surfaces, or with the cache.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/display/directx7/DD7Texture.h"
#include "engine/object/Ref.h"
#include "engine/render/DirectX7_Render/HashPool.h"
#include "engine/render/MRUCache.h"
#include "engine/render/software/SoftwareCaches.h"

class MapManager;
class SpriteAnimation;

/// One slot per frame of a tile.
struct TextureArray {
    std::vector<Ref<DD7Texture>> textures;
};

class DirectX7TileCache : public SoftwareTileCache {
public:
    static constexpr std::size_t kBuckets = 2087;

    DirectX7TileCache(MapManager* map, std::int32_t limit, std::size_t keySlots);
    ~DirectX7TileCache() override;

    /// Stores the texture in slot frameIndex of its tile's array (made when
    /// missing); a texture already in the slot is released.
    void addTexture(Ref<DD7Texture> texture);
    /// The cached texture of the tile's frame (frame modulo the array's length), or null.
    DD7Texture* findTexture(std::uint16_t tileId, std::int32_t frame) const;
    /// The tile's array, or null.
    TextureArray* findArray(std::uint16_t tileId) const;
    /// Releases every texture and empties the pool.
    void releaseTextures();

    const HashPool& pool() const { return pool_; }

private:
    HashPool pool_;
};

class DirectX7SpriteCache : public MRUCache {
public:
    /// Key slots are added this many at a time.
    static constexpr std::size_t kIndexStep = 500;

    /// The map is not retained.
    DirectX7SpriteCache(MapManager* map, std::int32_t limit, std::size_t keySlots);
    ~DirectX7SpriteCache() override;

    /// The loaded animation; null for sprite 0, ids past the map's sprite
    /// table, missing animations and unreadable files.
    SpriteAnimation* getAnimation(std::uint16_t spriteId, std::uint16_t animationIndex);
    /// The descriptor's cache key, given it on first use; the key table grows
    /// by kIndexStep once the serials reach its size.
    std::int32_t serialFor(SpriteAnimation& descriptor);
    /// The last key handed out.
    std::int32_t nextSerial() const { return keys_.lastKey(); }

    /// The texture of a layer of a loaded animation's cell, or null.
    DD7Texture* layerTexture(const SpriteAnimation* animation, std::int32_t frame, std::int32_t direction,
                             int layer) const;
    void setLayerTexture(const SpriteAnimation* animation, std::int32_t frame, std::int32_t direction, int layer,
                         Ref<DD7Texture> texture);
    /// Releases the layer textures of every cached animation.
    void purgeTextures();
    /// The number of layer textures held.
    std::size_t textureCount() const;

protected:
    Object* load(std::int32_t key) override;
    void onRemove(Entry& entry) override;

private:
    /// Releases the animation's layer textures; answers how many there were.
    std::size_t releaseLayerTextures(const SpriteAnimation* animation);

    SpriteCacheKeys keys_;
    MapManager* map_;
    SpriteAnimation* loading_ = nullptr;
    std::unordered_map<const SpriteAnimation*, std::vector<Ref<DD7Texture>>> layerTextures_;
};
