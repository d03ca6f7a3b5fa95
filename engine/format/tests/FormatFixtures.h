#pragma once
// Image files made in memory for the format tests and the fuzz seed
// generators: PNG and JPEG through libpng and libjpeg themselves, and a
// helper that runs a device over bytes. Header-only: the users link the
// format module, which brings both libraries.

// clang-format off
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/format/ImageFormatDevice.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace formatfixtures {

/// Runs the device's read over the bytes.
inline Ref<Image> readWith(ImageFormatDevice& device, const std::string& bytes) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    return device.read(in);
}

/// What a writer produced: its answer and the bytes.
struct Written {
    std::int32_t answer = 0;
    std::string bytes;
};

/// Runs a writer over a fresh in-memory stream.
template <typename WriteFunction>
Written writeWith(WriteFunction&& write) {
    auto file = makeRef<StringFile>();
    BOStream out(true, file.get());
    Written result;
    result.answer = write(out);
    result.bytes.assign(file->text().c_str(), file->text().length());
    return result;
}

/// Field readers for checking written files at their documented offsets.
inline unsigned byteAt(const std::string& bytes, std::size_t offset) {
    return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0x100u;
}
inline std::uint32_t le16At(const std::string& bytes, std::size_t offset) {
    return byteAt(bytes, offset) | byteAt(bytes, offset + 1) << 8;
}
inline std::uint32_t le32At(const std::string& bytes, std::size_t offset) {
    return le16At(bytes, offset) | le16At(bytes, offset + 2) << 16;
}

// --- PNG ------------------------------------------------------------------

/// A PNG description: samples row by row, channels per pixel as the colour
/// type has them, each sample below 2^bitDepth.
struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint16_t> samples;
    /// Red, green, blue per entry (colour type 3).
    std::vector<png_color> palette;
    /// Alpha per palette entry: a transparency chunk (colour type 3).
    std::vector<png_byte> paletteAlpha;
};

inline int pngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

namespace detail {

inline void appendPng(png_structp png, png_bytep data, std::size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

inline void flushPng(png_structp) {}

/// Packs one row of samples as the file stores them.
inline std::vector<std::uint8_t> packRow(const PngSpec& spec, int y) {
    const int channels = pngChannels(spec.colorType);
    const std::size_t count = static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(channels);
    const std::uint16_t* samples = spec.samples.data() + static_cast<std::size_t>(y) * count;
    std::vector<std::uint8_t> row;
    if (spec.bitDepth == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            row.push_back(static_cast<std::uint8_t>(samples[i] >> 8));
            row.push_back(static_cast<std::uint8_t>(samples[i]));
        }
    } else if (spec.bitDepth == 8) {
        for (std::size_t i = 0; i < count; ++i) row.push_back(static_cast<std::uint8_t>(samples[i]));
    } else {
        row.assign((count * static_cast<std::size_t>(spec.bitDepth) + 7) / 8, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t bit = i * static_cast<std::size_t>(spec.bitDepth);
            const int shift = 8 - spec.bitDepth - static_cast<int>(bit % 8);
            row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | samples[i] << shift);
        }
    }
    return row;
}

inline bool writePng(png_structp png, png_infop info, const PngSpec* spec, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec->width), static_cast<png_uint_32>(spec->height),
                 spec->bitDepth, spec->colorType, spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (spec->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, spec->palette.data(), static_cast<int>(spec->palette.size()));
        if (!spec->paletteAlpha.empty()) {
            png_set_tRNS(png, info, spec->paletteAlpha.data(), static_cast<int>(spec->paletteAlpha.size()), nullptr);
        }
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace detail

/// The PNG file of the description; empty when libpng refused it.
inline std::string encodePng(const PngSpec& spec) {
    std::vector<std::vector<std::uint8_t>> packed;
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y) packed.push_back(detail::packRow(spec, y));
    for (auto& row : packed) rows.push_back(row.data());
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return bytes;
    }
    png_set_write_fn(png, &bytes, detail::appendPng, detail::flushPng);
    const bool ok = detail::writePng(png, info, &spec, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) bytes.clear();
    return bytes;
}

/// A sample pattern that touches every value of the depth.
inline std::uint16_t patternSample(int x, int y, int channel, int bitDepth) {
    const std::uint32_t v = static_cast<std::uint32_t>(x * 37 + y * 101 + channel * 59 + x * y * 7) * 2654435761u;
    return static_cast<std::uint16_t>((v >> 7) & ((1u << bitDepth) - 1));
}

/// A description filled with patternSample, with a palette of 2^depth
/// colours (at most 256) for colour type 3.
inline PngSpec patternPng(int width, int height, int colorType, int bitDepth, bool interlaced) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.interlaced = interlaced;
    const int channels = pngChannels(colorType);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) spec.samples.push_back(patternSample(x, y, c, bitDepth));
        }
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << bitDepth) && i < 256; ++i) {
            spec.palette.push_back(png_color{static_cast<png_byte>(i * 7 + 1), static_cast<png_byte>(255 - i),
                                             static_cast<png_byte>(i * 3 + 2)});
        }
    }
    return spec;
}

// --- JPEG -----------------------------------------------------------------

namespace detail {

struct JpegFixtureError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] inline void jpegFixtureError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegFixtureError*>(cinfo->err)->jump, 1);
}

inline bool writeJpeg(jpeg_compress_struct* cinfo, const std::uint8_t* pixels, int width, int height, int components,
                      int quality, bool progressive, unsigned char** buffer, unsigned long* size) {
    if (setjmp(reinterpret_cast<JpegFixtureError*>(cinfo->err)->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = components;
    cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo->next_scanline * stride);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

/// libjpeg's decode of a colour file in memory into blue-green-red rows
/// without padding, in the memory allocate(bytes) answers.
template <typename Allocate>
bool readJpegFromMemory(jpeg_decompress_struct* cinfo, const std::string* bytes, Allocate&& allocate) {
    if (setjmp(reinterpret_cast<JpegFixtureError*>(cinfo->err)->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(cinfo);
    const std::size_t stride = static_cast<std::size_t>(cinfo->output_width) * 3;
    std::uint8_t* pixels = allocate(stride * cinfo->output_height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + cinfo->output_scanline * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace detail

/// libjpeg's own decode of a colour file from memory, blue-green-red rows
/// without padding; empty when libjpeg refuses it.
inline std::vector<std::uint8_t> decodeJpegBgr(const std::string& bytes) {
    jpeg_decompress_struct cinfo{};
    detail::JpegFixtureError error{};
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = detail::jpegFixtureError;
    std::vector<std::uint8_t> pixels;
    const bool read = detail::readJpegFromMemory(&cinfo, &bytes, [&pixels](std::size_t size) {
        pixels.assign(size, 0);
        return pixels.data();
    });
    if (!read) pixels.clear();
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

/// A baseline JFIF file of the pixels (red, green, blue per pixel, or one
/// grey byte); empty when libjpeg refused.
inline std::string encodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height, int components,
                              int quality = 90, bool progressive = false) {
    jpeg_compress_struct cinfo{};
    detail::JpegFixtureError error{};
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = detail::jpegFixtureError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok =
        detail::writeJpeg(&cinfo, pixels.data(), width, height, components, quality, progressive, &buffer, &size);
    std::string bytes;
    if (ok && buffer != nullptr) bytes.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

/// Busy red, green, blue pixels: the entropy-coded data dominates the file.
inline std::vector<std::uint8_t> noiseRgb(int width, int height) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) pixels.push_back(static_cast<std::uint8_t>(patternSample(x, y, c, 8)));
        }
    }
    return pixels;
}

/// Smooth red, green, blue gradients (which survive compression well).
inline std::vector<std::uint8_t> gradientRgb(int width, int height) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            pixels.push_back(static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            pixels.push_back(static_cast<std::uint8_t>(128));
        }
    }
    return pixels;
}

// --- fuzzing ----------------------------------------------------------------

/// Reads every pixel of the image (under the sanitizers, a read outside its
/// memory shows); answers a checksum so the reads are not optimised away.
inline std::uint32_t touchPixels(Image& image) {
    ImageLock lock(image);
    if (!lock) return 0;
    std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) sum = sum * 31 + image.getPixel(Point(x, y)).word();
    }
    return sum;
}

}  // namespace formatfixtures
