#pragma once
// One recolouring of an entity's sprite ("Base", "Skin", "Hair", "Team"): a
// colour and the two slider fractions that place it.

#include "engine/image/Color.h"

struct TintEntry {
    ColorVector colour = ColorVector::white;
    float low = 0.0f;
    float high = 0.0f;

    bool operator==(const TintEntry&) const = default;
};
