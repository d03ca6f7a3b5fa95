#pragma once
// The colours every panel of the character window shares: a value against
// its reference (equal, above, below or out of range), and the text colours
// of held and open choices.

#include "engine/image/Color.h"

inline constexpr ColorVector kCharValueEqual(60 / 255.0f, 248 / 255.0f, 0.0f);
inline constexpr ColorVector kCharValueAbove(110 / 255.0f, 160 / 255.0f, 1.0f);
inline constexpr ColorVector kCharValueBelow(1.0f, 60 / 255.0f, 30 / 255.0f);
inline constexpr ColorVector kCharValueWhite(1.0f, 1.0f, 1.0f);
inline constexpr ColorVector kCharValueGrey(160 / 255.0f, 160 / 255.0f, 160 / 255.0f);
inline constexpr ColorVector kCharValueYellow(252 / 255.0f, 252 / 255.0f, 124 / 255.0f);
