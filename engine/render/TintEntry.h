#pragma once
// The tint of one layer of a sprite: a colour and two fractions 0..1, the two
// sliders of the segment colour picker that edits it. Entities keep four, one
// per sprite layer ("Base", "Skin", "Hair", "Team"), carry them in their
// streams in this field order and hand them to the render with each sprite
// draw, where levelA is the tint's strength and levelS its loss of saturation.

#include "engine/image/Color.h"

struct TintEntry {
    ColorVector color = ColorVector::white;
    float levelA = 0.0f;
    float levelS = 0.0f;

    bool operator==(const TintEntry&) const = default;
};
