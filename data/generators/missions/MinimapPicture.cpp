/*
 * Paints a map picture in memory from filled rectangles, encodes it as a ZAR image, and fills in
 * the marker records that go with it.
 */
#include "MinimapPicture.h"

#include "engine/image/Image32.h"

namespace minimapgen {

Ref<ImageZAR> paint(const std::vector<Patch>& patches) {
    Image32 picture(Point(kWidth, kHeight));
    // A later patch covers an earlier one, so the background goes first.
    for (const Patch& patch : patches) picture.rect(patch.area, patch.colour, true, nullptr);
    Ref<ImageZAR> zar = makeRef<ImageZAR>();
    return zar->encode(picture, false) ? zar : Ref<ImageZAR>();
}

MinimapObjective marker(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t kind, std::int32_t number,
                        const char* key) {
    MinimapObjective made;
    made.x = x;
    made.y = y;
    made.size = size;
    made.colour = kind;
    made.number = number;
    made.titleKey = key;
    return made;
}

}  // namespace minimapgen
