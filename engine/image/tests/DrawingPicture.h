#pragma once
// Pixel pictures for the drawing tests: one string per row, '#' where a pixel
// differs from the background, so expected pixel sets are written out whole.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace drawtest {

using Picture = std::vector<std::string>;

inline const Color kNone;  // the zeroed background of a new image

inline Picture picture(Image& image, Color background) {
    Picture rows;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < image.width(); ++x)
            row += image.getPixelClipped(Point(x, y), nullptr) == background ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

/// The picture of nothing drawn.
inline Picture blank(std::int32_t width, std::int32_t height) {
    return Picture(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
}

}  // namespace drawtest
