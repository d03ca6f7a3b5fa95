/*
 * Builds repeatable test data and compares the results. Pixels, colours, offsets and sizes are
 * computed from a seed and the cell position, so equal arguments give equal content and a mixed-up
 * cell shows. Palettes feed images, and images fill animations; bytesOf turns a write into a
 * string, ByteStream reads such a string back, and sameAnimation names the first difference. A
 * separate group paints a picture in memory and encodes it as PNG.
 */
#pragma once
// Builders and comparisons shared by the sprite tests: small ZAR images,
// animations with images in some cells, byte forms of records, and PNG files
// written through libpng.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

// Readable failure messages for the geometry values.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads stay
// outside spritetest, next to the types they print.
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace spritetest {

// Passes the length along, so zero bytes inside the data survive. bytesOf relies on this for
// binary records.
inline std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

/// A palette of count distinct opaque colours derived from the seed.
inline Ref<Palette> makePalette(int count, int seed) {
    Ref<Palette> palette = makeRef<Palette>();
    for (int i = 0; i < count; ++i) {
        // The casts wrap modulo 256: seed 9 gives a red of 279, stored as 23. Red moves by 7 per
        // entry, an odd step, so it does not repeat within 256 entries.
        palette->colors().push_back(Color(static_cast<std::uint8_t>(seed * 31 + i * 7),
                                          static_cast<std::uint8_t>(seed * 17 + i * 13),
                                          static_cast<std::uint8_t>(200 - i * 5), 255));
    }
    return palette;
}

/// A width x height ZAR with a transparent border, translucent and opaque
/// pixels, indices below colourCount; its palette is the given one.
inline Ref<ImageZAR> makeZar(std::int32_t width, std::int32_t height, int seed, const Ref<Palette>& palette) {
    Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(width, height));
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(width, height));
    {
        ImageLock colourLock(*colour);
        ImageLock alphaLock(*alpha);
        const auto colours = static_cast<int>(palette->size());
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                // The palette must not be empty, since its size is the divisor. With 8 colours and
                // seed 1, pixel (2, 1) gets (6 + 5 + 1) % 8 = 4.
                colour->row(y)[x] = static_cast<std::uint8_t>((x * 3 + y * 5 + seed) % colours);
                // Just the left column and the top row are transparent; the right and bottom edges
                // keep visible pixels.
                const bool border = x == 0 || y == 0;
                // With seed 1, pixel (1, 2) sums to 4 and gets alpha 128, while (1, 1) sums to 3
                // and is opaque.
                alpha->row(y)[x] = border ? 0 : ((x + y + seed) % 4 == 0 ? 128 : 255);
            }
        }
    }
    Ref<ImageZAR> zar = makeRef<ImageZAR>(*colour, *alpha, false);
    zar->setPalette(palette);
    return zar;
}

/// An animation of frames x directions with extents in every cell and images
/// in some parts (parts 0 and 2, not every cell), palettes for all parts.
inline Ref<SpriteAnimation> makeAnimation(const char* name, int frames, int directions, int seed) {
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String(name));
    for (int k = 0; k < kSpritePartCount; ++k) {
        // Copies the colours into the animation's own palette object, so paletteRef(k) below hands
        // the images that same object. Sizes grow with the part: 8, 12, 16 and so on.
        animation->palette(k).colors() = makePalette(8 + 4 * k, seed + k)->colors();
    }
    // The grid must have its size before the loops ask for cells.
    animation->resize(frames, directions);
    for (int f = 0; f < frames; ++f) {
        for (int d = 0; d < directions; ++d) {
            SpriteCell& cell = *animation->cell(f, d);
            cell.extents = Rect(-10 - f, -20 - d, 12 + f, 4 + d);
            for (int k : {0, 2}) {
                // Leaves gaps on purpose: cell (0, 0) has an image in part 0 but not in part 2,
                // cell (0, 1) in both, and cell (0, 2) in part 2 alone.
                if ((f + d + k) % 3 == 2) continue;
                SpritePart& part = cell.parts[static_cast<std::size_t>(k)];
                part.offset = Point(f * 2 + k, d * 3 - k);
                // Width depends on frame and part and height on direction, so an image loaded into
                // a wrong neighbouring cell already differs in size.
                part.image = makeZar(4 + f + k, 3 + d, seed + f * 10 + d + k, animation->paletteRef(k));
            }
        }
    }
    return animation;
}

/// The bytes a write produced.
template <typename Writer>
std::string bytesOf(Writer&& writer) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner block ends the stream before the file's text is read. A failed write returns a
        // marker text instead of partial bytes, so a comparison with real bytes fails visibly.
        BOStream out(true, file.get());
        writer(out);
        if (out.failed()) return std::string("<write failed>");
    }
    return text(file->text());
}

/// A read-only stream over its own copy of the bytes.
struct ByteStream {
    // The file reads straight from the member string and not from the argument, so the bytes live
    // as long as the stream does.
    explicit ByteStream(std::string data) : bytes(std::move(data)), file(makeRef<RamFile>()) {
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        in.attach(true, file.get());
    }
    // A copy would have its own string while its file still read from the first object's buffer,
    // so copying is ruled out.
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // The order matters: members are destroyed in reverse, so the stream and this file reference
    // go before the bytes they read.
    std::string bytes;
    Ref<RamFile> file;
    BIStream in;
};

/// A "<zar>" record of the image without its palette.
inline std::string zarRecord(ImageZAR& image) {
    // Takes a counted reference first, because clearing the image's palette could otherwise free
    // it. The palette is put back after the write, so the caller's image ends as it began.
    Ref<Palette> kept = Ref<Palette>::share(image.palette());
    image.setPalette(nullptr);
    std::string bytes = bytesOf([&](BOStream& out) { image.write(out); });
    image.setPalette(kept);
    return bytes;
}

/// Equal size, runs and decoded pixels (null equals null only).
inline bool sameImage(ImageZAR* a, ImageZAR* b) {
    if (a == nullptr || b == nullptr) return a == b;
    // Sizes must match before the loops, which use the first image's width and height to read from
    // both.
    if (a->size() != b->size() || a->runData() != b->runData()) return false;
    for (std::int32_t y = 0; y < a->height(); ++y)
        for (std::int32_t x = 0; x < a->width(); ++x)
            if (a->getPixel(Point(x, y)) != b->getPixel(Point(x, y))) return false;
    return true;
}

// Compares colours and not objects, so a loaded palette can equal the source's.
inline bool samePalette(const Palette& a, const Palette& b) { return a.colors() == b.colors(); }

/// Same shape, extents, offsets, images and palettes.
inline bool sameAnimation(const SpriteAnimation& a, const SpriteAnimation& b, std::string* why = nullptr) {
    // Stores the reason and returns false in one step, so each check can leave at the first
    // difference. Names are not compared here; callers have to check those themselves.
    auto fail = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (a.frameCount() != b.frameCount()) return fail("frame count");
    for (int k = 0; k < kSpritePartCount; ++k)
        if (!samePalette(a.palette(k), b.palette(k))) return fail("palette " + std::to_string(k));
    for (int f = 0; f < a.frameCount(); ++f) {
        // Cell counts are checked for each frame before the inner loop indexes the second
        // animation with the first one's range.
        if (a.frames()[static_cast<std::size_t>(f)].size() != b.frames()[static_cast<std::size_t>(f)].size())
            return fail("cells of frame " + std::to_string(f));
        for (std::size_t d = 0; d < a.frames()[static_cast<std::size_t>(f)].size(); ++d) {
            const SpriteCell& x = a.frames()[static_cast<std::size_t>(f)][d];
            const SpriteCell& y = b.frames()[static_cast<std::size_t>(f)][d];
            const std::string where = " at " + std::to_string(f) + "," + std::to_string(d);
            if (x.extents != y.extents) return fail("extents" + where);
            for (std::size_t k = 0; k < x.parts.size(); ++k) {
                if (!sameImage(x.parts[k].image.get(), y.parts[k].image.get()))
                    return fail("image" + where + " part " + std::to_string(k));
                // The offset counts only where there is an image; a part without one may differ in
                // its offset and still pass. The image check above has already made sure that both
                // sides have one.
                if (x.parts[k].image && x.parts[k].offset != y.parts[k].offset)
                    return fail("offset" + where + " part " + std::to_string(k));
            }
        }
    }
    return true;
}

/// Inflates a compressed block (u32 length, zlib stream); empty on failure.
inline std::string inflateBlock(const std::string& block) {
    if (block.size() < 4) return std::string();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    // The length is little-endian: the bytes 0x10, 0x02, 0, 0 give 0x0210 = 528.
    const std::uint32_t length = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                 std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    std::string out(length, '\0');
    uLongf outLength = length;
    // outLength goes in as the room available and comes back as the bytes produced, so a stream
    // that inflates to less than the stated length is a failure too. A valid block of length 0
    // also gives an empty string, which callers cannot tell from a failure.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outLength, bytes + 4, block.size() - 4) != Z_OK ||
        outLength != length) {
        return std::string();
    }
    return out;
}

// --- PNG files ------------------------------------------------------------------

/// One pixel as red, green, blue, alpha.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

/// A picture to be written as PNG: transparent except for filled rectangles.
struct Picture {
    // The pixels start as default Rgba values, all zero and so transparent.
    Picture(std::int32_t w, std::int32_t h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}
    // Right and bottom are exclusive, and colours replace what was there without blending. Nothing
    // is clipped, so the rectangle must lie inside the picture. Returning the picture lets calls
    // be chained, with later ones on top.
    Picture& fill(const Rect& r, Rgba colour) {
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) pixels[static_cast<std::size_t>(y * width + x)] = colour;
        return *this;
    }
    std::int32_t width;
    std::int32_t height;
    std::vector<Rgba> pixels;
};

namespace detail {
// libpng hands over the output in pieces; the I/O pointer is the string that pngOf registered.
inline void appendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Does nothing, but must be given: with a null here libpng may fall back to its own flush, which
// would treat the string as a C FILE.
inline void flushPng(png_structp) {}
// libpng reports errors by jumping back to the setjmp, which has to happen in a function that is
// still running. The rows and the output string belong to the caller, so a jump back here skips
// none of their destructors and pngOf can still clean up.
inline bool writeRows(png_structp png, png_infop info, const Picture* picture, bool withAlpha,
                      std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width), static_cast<png_uint_32>(picture->height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}
}  // namespace detail

/// The picture as an 8-bit RGBA (or, without alpha, RGB) PNG file.
inline std::string pngOf(const Picture& picture, bool withAlpha = true) {
    const int channels = withAlpha ? 4 : 3;
    // Has its full height from the start, so the row vectors do not move while pointers into them
    // are collected.
    std::vector<std::vector<png_byte>> data(static_cast<std::size_t>(picture.height));
    std::vector<png_bytep> rows;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::vector<png_byte>& row = data[static_cast<std::size_t>(y)];
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            row.push_back(p.r);
            row.push_back(p.g);
            row.push_back(p.b);
            if (channels == 4) row.push_back(p.a);
        }
        // The pointer is taken after the row is complete, since adding bytes can move its buffer.
        rows.push_back(row.data());
    }
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, detail::appendPng, detail::flushPng);
    const bool ok = detail::writeRows(png, info, &picture, withAlpha, &rows);
    // Runs after success and failure alike; a failed encode then gives an empty string, not the
    // part already written.
    png_destroy_write_struct(&png, &info);
    return ok ? out : std::string();
}

}  // namespace spritetest
