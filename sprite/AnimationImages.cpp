/*
 * Supplies an animation with its images, sharing the sprite's own when they are loaded and
 * otherwise reading them from the sprite's file into a clone.
 */
#include "sprite/AnimationImages.h"

#include <climits>

#include "engine/filemanager/FileManager.h"
#include "engine/stream/BIStream.h"

namespace {

constexpr std::int32_t kSpriteReadMode = 1;

bool animationHasImages(const SpriteAnimation& animation) {
    // The first part of the first cell stands for the whole animation.
    const SpriteCell* cell = animation.cell(0, 0);
    return cell != nullptr && cell->parts[0].image;
}

}  // namespace

Ref<SpriteAnimation> loadAnimationImages(Sprite* sprite, std::int32_t index) {
    if (sprite == nullptr) return {};
    // A negative index turns into a large slot: -1 becomes 65535.
    const std::uint16_t slot = static_cast<std::uint16_t>(index);
    SpriteAnimation* animation = sprite->getAnimation(slot);
    if (animation == nullptr) return {};
    if (animationHasImages(*animation)) return Ref<SpriteAnimation>::share(animation);
    if (sprite->fileName().length() == 0) return {};
    Ref<File> file = fileManager().openRef(sprite->fileName(), kSpriteReadMode);
    if (!file) return {};
    // seek() is given a signed 32-bit position, so a larger offset would turn negative.
    if (animation->imageOffset() > static_cast<std::uint32_t>(INT_MAX)) return {};
    BIStream in(true, file.get());
    in.seek(static_cast<std::int32_t>(animation->imageOffset()));
    // Reading into a clone leaves the sprite's own animation without images.
    Ref<SpriteAnimation> copy = animation->clone();
    copy->readImages(in);
    if (in.failed()) return {};
    return copy;
}
