/*
 * Answers a pick on a sprite by walking the cell's layers in their stored order and taking the
 * first alpha above zero, so a nearly clear early layer hides a solid later one.
 */
#include "engine/render/SpriteAlpha.h"

#include <cstdint>

#include "engine/image/Image.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/sprite/SpriteAnimation.h"

float animationAlphaAt(const SpriteAnimation* animation, const SpriteDrawRecord& record, Point p) {
    if (animation == nullptr) return 0.0f;
    const SpriteCell* cell = animation->cell(record.frame, record.direction);
    if (cell == nullptr) return 0.0f;
    for (const SpritePart& part : cell->parts) {
        if (!part.image) continue;
        // Offsets come from sprite files; a point they move beyond the int range is off the image.
        const std::int64_t x = std::int64_t{p.x} - part.offset.x;
        // The point is moved into the layer's own image: with p.x 10 and an offset of 4, column 6
        // is read.
        const std::int64_t y = std::int64_t{p.y} - part.offset.y;
        if (x < 0 || y < 0 || x >= part.image->width() || y >= part.image->height()) continue;
        const Point at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        const std::uint8_t alpha = part.image->getPixelClipped(at, nullptr).a;
        // An alpha byte of 51 gives 0.2.
        if (alpha != 0) return static_cast<float>(alpha) / 255.0f;
    }
    return 0.0f;
}
