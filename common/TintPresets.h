#pragma once
// The preset tints a segment colour picker offers: the rule constants' skin,
// hair and base colour tables.

#include <span>

#include "engine/render/TintEntry.h"

/// The presets of a segment picker's kind: 2 skin, 3 hair, 4 base colours, else none.
std::span<const TintEntry> tintPresetsOfKind(int kind);
