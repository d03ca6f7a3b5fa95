#pragma once
// The guides' pictures on disk: 8-bit RGB PNG files read and written through
// libpng, pixels as 0xRRGGBB words row by row.

#include <cstdint>
#include <string>
#include <vector>

namespace guidepictures {

struct RgbPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

/// Writes the picture as an RGB PNG; false (and no file left) when it could not.
bool writePng(const std::string& path, const RgbPicture& picture);

/// Reads a PNG of any colour type as RGB (alpha dropped); false with the
/// reason in error when the file is missing or damaged.
bool readPng(const std::string& path, RgbPicture& picture, std::string& error);

}  // namespace guidepictures
