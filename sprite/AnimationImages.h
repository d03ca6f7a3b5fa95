#pragma once
// The animation images that the previews fetch when they need them: a fresh
// copy of an animation's frame tables with its images read from the sprite's
// own file. Nothing is stored in the sprite, so each call reads the file.

#include <cstdint>

#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"

/// The animation with its images: the sprite's own when it has them already,
/// else a copy read from Sprite::fileName(); null for no sprite, an index
/// outside the list or a file that cannot be read.
Ref<SpriteAnimation> loadAnimationImages(Sprite* sprite, std::int32_t index);
