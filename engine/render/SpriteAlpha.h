#pragma once
// Picking on a sprite: how opaque a loaded animation is at a point.

#include "engine/image/Rect.h"

class SpriteAnimation;
struct SpriteDrawRecord;

/// The alpha (0..1) of the first layer of the record's cell that is not
/// fully transparent at p (relative to the cell); 0 for no animation, no
/// such cell or no such layer.
float animationAlphaAt(const SpriteAnimation* animation, const SpriteDrawRecord& record, Point p);
