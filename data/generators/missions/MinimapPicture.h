#pragma once
// The wrist computer's map page of a starter mission: a picture painted from
// filled rectangles and the markers over it. The page draws the picture at
// its map panel's corner, north up, and centres each marker on its pixel.

#include <cstdint>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Rect.h"
#include "engine/object/Ref.h"
#include "game/world/MPlayerHeader.h"

namespace minimapgen {

/// The page's map panel, pixels: a picture this size fills it.
inline constexpr std::int32_t kWidth = 510;
inline constexpr std::int32_t kHeight = 330;

/// The marker colours the page knows.
inline constexpr std::int32_t kInfo = 0;
inline constexpr std::int32_t kObjective = 1;
inline constexpr std::int32_t kStartPos = 2;

/// One filled rectangle of the picture.
struct Patch {
    Rect area;
    Color colour;
};

/// The picture, the patches painted in order; null when it could not be encoded.
Ref<ImageZAR> paint(const std::vector<Patch>& patches);

/// A marker centred at (x, y) of the picture; size 0 to 2; its texts are the
/// mission text table's "<key>" and "title_<key>".
MinimapObjective marker(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t kind, std::int32_t number,
                        const char* key);

}  // namespace minimapgen
