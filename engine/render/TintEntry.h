#pragma once
// The tint of one layer of a sprite: a colour and how strongly it and the
// loss of saturation apply. Entities keep four, one per sprite layer, and
// hand them to the render with each sprite draw.

#include "engine/image/Color.h"

struct TintEntry {
    ColorVector color = ColorVector::white;
    float strength = 0.0f;
    float desaturation = 0.0f;
};
