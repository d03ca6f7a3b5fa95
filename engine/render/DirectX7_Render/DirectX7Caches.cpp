/*
 * Keeps textures next to the tiles and sprite animations they belong to. Tile textures are filed
 * by key in a hash pool, one array per tile with a slot per frame; the pool holds plain pointers,
 * so this code frees the arrays itself. Sprite animations are looked up as descriptors, given a
 * serial key and loaded as copies through the MRU cache. Their layer textures sit in a separate
 * map keyed by the copy's address, and onRemove drops them with the copy.
 */
#include "engine/render/DirectX7_Render/DirectX7Caches.h"

#include "engine/map/MapManager.h"
#include "engine/render/DirectX7_Render/DataDeviceReport.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"

namespace {

constexpr std::int32_t kAnimationBaseSize = 548;

/// a modulo n, 0 <= result < n (n > 0): negative frame counters never index before the array.
std::size_t wrapIndex(std::int64_t a, std::size_t n) {
    // The modulus must be signed. With a 64-bit unsigned one, a would be converted too, and -1
    // modulo 3 would give 0 instead of 2.
    const auto m = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(((a % m) + m) % m);
}

// Layers vary fastest, then directions, then frames. With 8 directions, frame 2, direction 3,
// layer 1 gives (2 * 8 + 3) * kSpritePartCount + 1.
std::size_t slotOf(const SpriteAnimation& animation, std::int32_t frame, std::int32_t direction, int layer) {
    return (static_cast<std::size_t>(frame) * static_cast<std::size_t>(animation.directionCount()) +
            static_cast<std::size_t>(direction)) *
               kSpritePartCount +
           static_cast<std::size_t>(layer);
}

}  // namespace

// ---- Tiles ------------------------------------------------------------------------

DirectX7TileCache::DirectX7TileCache(MapManager* map, std::int32_t limit, std::size_t keySlots)
    : SoftwareTileCache(map, limit, keySlots) {
    pool_.init(kBuckets);
}

DirectX7TileCache::~DirectX7TileCache() { releaseTextures(); }

TextureArray* DirectX7TileCache::findArray(std::uint16_t tileId) const {
    return static_cast<TextureArray*>(pool_.find(tileId));
}

// Textures arrive one frame at a time. The first one for a key creates an array of frameCount
// slots, so frame 2 of 4 fills slot 2 and leaves three null. Later ones fill or replace their
// slot, and one whose index lies outside the existing array is dropped.
void DirectX7TileCache::addTexture(Ref<DD7Texture> texture) {
    if (!texture || texture->frameIndex < 0 || texture->frameIndex >= texture->frameCount) return;
    const auto key = static_cast<std::uint32_t>(texture->key);
    if (auto* found = static_cast<TextureArray*>(pool_.find(key))) {
        const auto slot = static_cast<std::size_t>(texture->frameIndex);
        if (slot < found->textures.size()) found->textures[slot] = std::move(texture);
        return;
    }
    auto array = std::make_unique<TextureArray>();
    array->textures.resize(static_cast<std::size_t>(texture->frameCount));
    // Read before the move below, which leaves texture empty.
    const auto slot = static_cast<std::size_t>(texture->frameIndex);
    array->textures[slot] = std::move(texture);
    // The unique_ptr keeps ownership until the pool has accepted the pointer, so a refused add
    // frees the array together with its texture. After success, release() leaves the pool's
    // pointer as the one releaseTextures deletes.
    if (pool_.add(key, array.get()) < 0) {
        reportWarning(dx7render::kDataDeviceSource, __LINE__, "could not add Texture to cache");
        return;
    }
    array.release();
}

// The frame wraps around the array: with 4 slots, 5 gives slot 1 and -1 gives slot 3. The answer
// is null for an unknown tile and also for a frame not yet added.
DD7Texture* DirectX7TileCache::findTexture(std::uint16_t tileId, std::int32_t frame) const {
    const TextureArray* array = findArray(tileId);
    if (array == nullptr || array->textures.empty()) return nullptr;
    return array->textures[wrapIndex(frame, array->textures.size())].get();
}

// The arrays are deleted while the nodes can still be walked; flushing first would lose the only
// pointers to them.
void DirectX7TileCache::releaseTextures() {
    for (std::size_t b = 0; b < pool_.bucketCount(); ++b) {
        for (const HashPool::Node* n = pool_.bucket(b); n != nullptr; n = n->next.get())
            delete static_cast<TextureArray*>(n->value);
    }
    pool_.flush();
}

// ---- Sprites ----------------------------------------------------------------------

DirectX7SpriteCache::DirectX7SpriteCache(MapManager* map, std::int32_t limit, std::size_t keySlots)
    : MRUCache(limit, keySlots), map_(map) {}

DirectX7SpriteCache::~DirectX7SpriteCache() { purgeTextures(); }

SpriteAnimation* DirectX7SpriteCache::getAnimation(std::uint16_t spriteId, std::uint16_t animationIndex) {
    SpriteAnimation* descriptor = SoftwareSpriteCache::findDescriptor(map_, spriteId, animationIndex);
    if (descriptor == nullptr) return nullptr;
    const std::int32_t key = serialFor(*descriptor);
    // The cache's lookup carries only the key, so the descriptor is handed to load through this
    // member. It is cleared straight after, and load answers null without it.
    loading_ = descriptor;
    Object* object = get(key);
    loading_ = nullptr;
    return static_cast<SpriteAnimation*>(object);
}

std::int32_t DirectX7SpriteCache::serialFor(SpriteAnimation& descriptor) {
    const std::int32_t key = keys_.keyFor(descriptor);
    // The key is used as an index, so the index grows by one step when the key falls outside it.
    if (static_cast<std::size_t>(key) >= keySlots()) growIndex(keySlots() + kIndexStep);
    return key;
}

// Charges the copy a fixed base plus two bytes per pixel of each part that has an image. A single
// 64 by 32 image gives 548 + 4096 = 4644.
Object* DirectX7SpriteCache::load(std::int32_t) {
    if (loading_ == nullptr) return nullptr;
    Ref<SpriteAnimation> copy = SoftwareSpriteCache::loadImages(*loading_);
    if (!copy) return nullptr;
    std::int64_t size = kAnimationBaseSize;
    for (const SpriteFrame& frame : copy->frames()) {
        for (const SpriteCell& cell : frame) {
            for (const SpritePart& part : cell.parts) {
                if (part.image) size += std::int64_t{part.image->width()} * part.image->height() * 2;
            }
        }
    }
    // The sum is kept in 64 bits and capped to fit the 32-bit size. Only the difference to the
    // size already recorded is added, so the copy ends at exactly this total.
    const std::int64_t wanted = std::min<std::int64_t>(size, INT32_MAX);
    copy->addMemorySize(static_cast<std::int32_t>(wanted - copy->memorySizeMember()));
    // Hands the reference over to the caller instead of releasing it here.
    return copy.detach();
}

// The map is keyed by address, so the entry must go with its animation; a later one allocated at
// the same address would otherwise find these textures.
void DirectX7SpriteCache::onRemove(Entry& entry) { releaseLayerTextures(static_cast<SpriteAnimation*>(entry.object)); }

DD7Texture* DirectX7SpriteCache::layerTexture(const SpriteAnimation* animation, std::int32_t frame,
                                              std::int32_t direction, int layer) const {
    const auto found = layerTextures_.find(animation);
    if (found == layerTextures_.end()) return nullptr;
    const std::size_t slot = slotOf(*animation, frame, direction, layer);
    return slot < found->second.size() ? found->second[slot].get() : nullptr;
}

// Ignores a null animation or a position outside its frames, directions or layers. The slot table
// is created at the first valid call, and a null texture empties its slot.
void DirectX7SpriteCache::setLayerTexture(const SpriteAnimation* animation, std::int32_t frame, std::int32_t direction,
                                          int layer, Ref<DD7Texture> texture) {
    if (animation == nullptr || frame < 0 || frame >= animation->frameCount() || direction < 0 ||
        direction >= animation->directionCount() || layer < 0 || layer >= kSpritePartCount)
        return;
    std::vector<Ref<DD7Texture>>& slots = layerTextures_[animation];
    const std::size_t total = static_cast<std::size_t>(animation->frameCount()) *
                              static_cast<std::size_t>(animation->directionCount()) * kSpritePartCount;
    if (slots.size() < total) slots.resize(total);
    slots[slotOf(*animation, frame, direction, layer)] = std::move(texture);
}

// Answers how many slots held a texture, not how many slots there were; they are counted before
// the erase drops the references.
std::size_t DirectX7SpriteCache::releaseLayerTextures(const SpriteAnimation* animation) {
    const auto found = layerTextures_.find(animation);
    if (found == layerTextures_.end()) return 0;
    std::size_t released = 0;
    for (const Ref<DD7Texture>& t : found->second) released += t ? 1 : 0;
    layerTextures_.erase(found);
    return released;
}

void DirectX7SpriteCache::purgeTextures() { layerTextures_.clear(); }

// Null slots are skipped, since a table is sized for the whole animation even when only one layer
// has been set.
std::size_t DirectX7SpriteCache::textureCount() const {
    std::size_t count = 0;
    for (const auto& [animation, slots] : layerTextures_) {
        for (const Ref<DD7Texture>& t : slots) count += t ? 1 : 0;
    }
    return count;
}
