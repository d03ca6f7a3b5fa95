/*
 * Loads tiles and sprite animations on demand for the two caches. A getter checks the id against
 * the map, makes sure the key index is long enough and calls the base class's get, which is served
 * by load() here. Tiles use their id as the key, while animations get a serial number that is
 * written into the map's descriptor. The objects returned are plain pointers without a reference
 * for the caller.
 */
#include "engine/render/software/SoftwareCaches.h"

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/TileData.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BIStream.h"

namespace {

constexpr std::int32_t kReadMode = 1;

}  // namespace

SoftwareTileCache::SoftwareTileCache(MapManager* map, std::int32_t limit, std::size_t keySlots)
    : MRUCache(limit, keySlots), map_(map) {}

TileData* SoftwareTileCache::getTile(std::uint16_t tileId) {
    if (tileId == 0 || map_ == nullptr) return nullptr;
    const auto count = static_cast<std::uint16_t>(map_->getTileCount());
    if (tileId >= count) return nullptr;
    // The index must reach the id before get uses it as a key: tile 7 needs 8 slots.
    growIndex(std::size_t{tileId} + 1);
    return static_cast<TileData*>(get(tileId));
}

Object* SoftwareTileCache::load(std::int32_t key) {
    if (map_ == nullptr) return nullptr;
    return loadTileData(*map_, static_cast<std::uint16_t>(key));
}

TileData* SoftwareTileCache::loadTileData(MapManager& map, std::uint16_t tileId) {
    Ref<File> file = map.openTileStream(map.getTileFileName(tileId));
    if (!file) return nullptr;
    BIStream in(true, file.get());
    Ref<TileData> data = TileData::readTileFile(in);
    // detach gives the reference up to the caller; otherwise the Ref would release the tile on
    // return.
    return data ? data.detach() : nullptr;
}

// The stored key is believed only if it is in range and the slot still names this descriptor. In a
// fresh cache owners_ holds just the null of key 0, so the first descriptor is pushed at index 1
// and gets key 1. The push has to come first, because lastKey is the size less one.
std::int32_t SpriteCacheKeys::keyFor(SpriteAnimation& descriptor) {
    const std::int32_t stored = descriptor.cacheKey();
    if (stored > 0 && static_cast<std::size_t>(stored) < owners_.size() &&
        owners_[static_cast<std::size_t>(stored)] == &descriptor) {
        return stored;
    }
    owners_.push_back(&descriptor);
    descriptor.setCacheKey(lastKey());
    return lastKey();
}

SoftwareSpriteCache::SoftwareSpriteCache(MapManager* map, std::int32_t limit, std::size_t keySlots)
    : MRUCache(limit, keySlots), map_(map) {}

SpriteAnimation* SoftwareSpriteCache::findDescriptor(MapManager* map, std::uint16_t spriteId, std::uint16_t animation) {
    if (spriteId == 0 || map == nullptr || spriteId >= map->getSpriteCount()) return nullptr;
    Sprite* sprite = map->getSprite(spriteId);
    if (sprite == nullptr || animation >= sprite->getAnimationCount()) return nullptr;
    SpriteAnimation* descriptor = sprite->getAnimation(animation);
    if (descriptor == nullptr) return nullptr;
    // loadImages finds the file through this owner and gives up without one.
    descriptor->setOwner(sprite);
    return descriptor;
}

Ref<SpriteAnimation> SoftwareSpriteCache::loadImages(const SpriteAnimation& descriptor) {
    if (descriptor.owner() == nullptr) return {};
    Ref<File> file = fileManager().openRef(descriptor.owner()->fileName(), kReadMode);
    if (!file) return {};
    BIStream in(true, file.get());
    // seek takes a signed 32-bit position, so a larger offset would turn negative in the cast.
    if (descriptor.imageOffset() > static_cast<std::uint32_t>(INT32_MAX)) return {};
    in.seek(static_cast<std::int32_t>(descriptor.imageOffset()));
    // The images go into a clone, which leaves the map's descriptor as it was. A read that fails
    // part way drops the whole clone.
    Ref<SpriteAnimation> copy = descriptor.clone();
    copy->readImages(in);
    if (in.failed()) return {};
    return copy;
}

SpriteAnimation* SoftwareSpriteCache::getAnimation(std::uint16_t spriteId, std::uint16_t animation) {
    SpriteAnimation* descriptor = findDescriptor(map_, spriteId, animation);
    if (descriptor == nullptr) return nullptr;
    const std::int32_t key = keys_.keyFor(*descriptor);
    // One step is enough, because a new key is just one above the last: key 1 takes an empty index
    // to 500 slots, and key 500 takes it to 1000.
    if (static_cast<std::size_t>(key) >= keySlots()) growIndex(keySlots() + kIndexStep);
    // load() receives only the key, so the descriptor travels in this member for the length of the
    // get call. Clearing it afterwards keeps a later load from using an old pointer.
    loading_ = descriptor;
    Object* object = get(key);
    loading_ = nullptr;
    return static_cast<SpriteAnimation*>(object);
}

Object* SoftwareSpriteCache::load(std::int32_t) {
    if (loading_ == nullptr) return nullptr;
    return loadImages(*loading_).detach();
}
