/*
 * Converts between a picture's 0xRRGGBB words and the packed three-byte rows libpng's simplified
 * API works on. Both directions build a temporary byte buffer, and success or failure comes back
 * as a bool. Neither touches its destination until the work has succeeded: writing goes through a
 * side file, reading fills the caller's picture last.
 */
#include "tests/pictures/PngFile.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace guidepictures {

bool writePng(const std::string& path, const RgbPicture& picture) {
    // Both factors are widened before multiplying, so large sides cannot overflow 32 bits. The
    // count must match exactly because libpng takes the buffer's length from width and height
    // alone.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const std::uint32_t pixel : picture.pixels) {
        // The casts keep the low eight bits: 0x123456 gives 0x12, 0x34, 0x56, and anything above
        // bit 23 is dropped.
        rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // Written beside the old picture and renamed over it: a failed write keeps the old one.
    const std::string part = path + ".part";
    const bool written = png_image_write_to_file(&image, part.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!written || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

bool readPng(const std::string& path, RgbPicture& picture, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // Set after the header is read, since that step fills in the file's own format; the buffer
    // size below depends on it.
    image.format = PNG_FORMAT_RGB;
    // A picture far beyond a screen's size is no guide picture.
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
        error = "its size is no screen's";
        png_image_free(&image);
        return false;
    }
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // Reached only after a full decode, so a failed read leaves the caller's picture as it was.
    picture.width = static_cast<std::int32_t>(image.width);
    picture.height = static_cast<std::int32_t>(image.height);
    picture.pixels.clear();
    picture.pixels.reserve(rgb.size() / 3);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return true;
}

}  // namespace guidepictures
