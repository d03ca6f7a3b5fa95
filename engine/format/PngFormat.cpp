/*
 * Decodes PNG streams through libpng into the engine's 8-, 24- or 32-bit images. Both public
 * readers go through decode, which first has readHeader set up the conversions and then has
 * readPngRows fill a table of row pointers. For read those pointers lead straight into the image;
 * for readAll a file with an alpha channel is decoded into a buffer and separated into a colour
 * and an alpha image. PngReadStructs must outlive both steps, since the layout's palette pointer
 * belongs to libpng's structures.
 */
#include "engine/format/PngFormat.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "engine/format/ReaderLimits.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/stream/BIStream.h"

namespace {

// libpng reports errors by longjmp. The functions that hold a recovery point
// (readHeader, readPngRows) keep no object with a destructor alive and touch no
// local after the jump; everything that owns memory lives in their callers.

[[noreturn]] void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings are dropped without failing the read.
void onPngWarning(png_structp, png_const_charp) {}

// Called by libpng whenever it needs bytes. It has no result to answer, so a short read must leave
// through png_error, which jumps to the recovery point of readHeader or readPngRows. The length is
// tested because the stream takes a 32-bit count.
void readFromStream(png_structp png, png_bytep data, std::size_t length) {
    auto* stream = static_cast<BIStream*>(png_get_io_ptr(png));
    if (stream == nullptr || length > UINT32_MAX) png_error(png, "");
    stream->read(data, static_cast<std::uint32_t>(length));
    if (stream->failed()) png_error(png, "");
}

/// Owns libpng's read and info structures.
class PngReadStructs {
public:
    // Either creation can fail and leave its pointer null, so ok() has to be asked before the
    // structures are used. The destructor copes with both cases.
    PngReadStructs() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngReadStructs() {
        if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
    }
    PngReadStructs(const PngReadStructs&) = delete;
    PngReadStructs& operator=(const PngReadStructs&) = delete;

    bool ok() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

/// What the header says once the transformations are set up.
struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    std::size_t rowBytes = 0;
    // Borrowed from the info structure, not owned; it stays null with a count of 0 for files
    // without a palette colour type.
    png_colorp palette = nullptr;
    int paletteCount = 0;
};

/// Reads the header and asks for 8-bit samples, one per byte, in blue-green-
/// red order; with keepAlpha grey-with-alpha is widened to colour with alpha.
bool readHeader(png_structp png, png_infop info, BIStream* in, bool keepAlpha, PngLayout* layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, in, readFromStream);
    // No signature bytes have been taken from the stream beforehand, so it must stand at the very
    // start of the PNG data.
    png_set_sig_bytes(png, 0);
    png_set_user_limits(png, static_cast<png_uint_32>(formatlimits::kMaxSide),
                        static_cast<png_uint_32>(formatlimits::kMaxSide));
    png_read_info(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // The conversions have to be requested after png_read_info, which supplies the depth and
    // colour type, and before png_read_update_info, which applies them to the reported row size. A
    // 16-bit RGBA row of 10 pixels takes 80 bytes in the file and is reported as 40.
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA && keepAlpha) png_set_gray_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA ||
        colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    // This is the file's own colour type, taken before the conversions: grey with alpha keeps that
    // type here even when its rows come out as four-byte colour pixels.
    layout->colorType = colorType;
    layout->rowBytes = png_get_rowbytes(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &layout->palette, &layout->paletteCount);
    return true;
}

// The table needs a valid pointer for every row up front, because an interlaced image is filled in
// several passes over the same rows. Reading on to the end chunk means that damage after the
// pixels also fails the read.
bool readPngRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Entries beyond the file's count keep the default colour, so a pixel index of up to 255 still
// finds an entry. File transparency is not carried over: each copied colour gets alpha 255.
Ref<Palette> paletteOf(const PngLayout& layout) {
    auto palette = makeRef<Palette>();
    palette->colors().resize(256);
    for (int i = 0; i < layout.paletteCount && i < 256; ++i) {
        const png_color& c = layout.palette[i];
        palette->colors()[static_cast<std::size_t>(i)] = Color(c.blue, c.green, c.red, 255);
    }
    return palette;
}

/// The image libpng's rows go straight into, and the bytes per pixel it
/// expects; a split alpha file goes through a temporary buffer instead.
struct Target {
    Ref<Image> image;
    std::size_t bytesPerPixel = 0;
};

// libpng writes every row (all passes of an interlaced file) before the
// image is answered; a failed read drops it, so the pixels need no clearing.
Target directTarget(const PngLayout& layout, Point size) {
    switch (layout.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            return {makeRef<Image8Gray>(size, PixelStart::unset), 1};
        case PNG_COLOR_TYPE_RGB:
            return {makeRef<Image24>(size, PixelStart::unset), 3};
        case PNG_COLOR_TYPE_PALETTE: {
            auto image = makeRef<Image8Pal>(size, PixelStart::unset);
            image->setPalette(paletteOf(layout));
            return {image, 1};
        }
        // Grey with alpha arrives here only when readHeader was told to keep the alpha, and so has
        // been widened to four bytes per pixel.
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return {makeRef<Image32>(size, PixelStart::unset), 4};
        default:
            // An unknown colour type yields an empty image, which decode answers with false.
            return {};
    }
}

}  // namespace

Ref<PngFormat> PngFormat::create() { return makeRef<PngFormat>(); }

String PngFormat::className() const { return String("PngFormat"); }

String PngFormat::extension() const { return String("png"); }

bool PngFormat::matchesHeader(const std::uint8_t* header) const { return png_sig_cmp(header, 0, 8) == 0; }

// The result of decode can be ignored, since it clears the image first and sets it only on
// success.
Ref<Image> PngFormat::read(BIStream& in) {
    Ref<Image> image;
    Ref<Image> alpha;
    decode(in, image, alpha, false);
    return image;
}

int PngFormat::readAll(BIStream& in, std::vector<Ref<Image>>& images) {
    images.clear();
    Ref<Image> image;
    Ref<Image> alpha;
    if (!decode(in, image, alpha, true)) return 0;
    images.push_back(std::move(image));
    // The colour image comes first and the alpha image second, so the answer is 2 for a file with
    // an alpha channel and 1 for others.
    if (alpha) images.push_back(std::move(alpha));
    return static_cast<int>(images.size());
}

bool PngFormat::decode(BIStream& in, Ref<Image>& image, Ref<Image>& alpha, bool splitAlpha) {
    image.reset();
    alpha.reset();
    PngReadStructs structs;
    if (!structs.ok()) return false;
    PngLayout layout;
    if (!readHeader(structs.png(), structs.info(), &in, !splitAlpha, &layout)) return false;
    // The limits given to libpng bound each side alone; this check sees both together, before the
    // row table and the images are allocated.
    if (!formatlimits::sizeAllowed(layout.width, layout.height)) return false;
    const Point size(static_cast<std::int32_t>(layout.width), static_cast<std::int32_t>(layout.height));
    const bool hasAlpha = layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    // Allocated here and not in readPngRows, where a jump out of libpng would skip its destructor.
    std::vector<png_bytep> rows(layout.height);

    if (!splitAlpha || !hasAlpha) {
        Target target = directTarget(layout, size);
        if (!target.image || target.image->pixels() == nullptr) return false;
        // The transformations must have produced the image's own row layout.
        if (layout.rowBytes != layout.width * target.bytesPerPixel) return false;
        ImageLock lock(*target.image);
        if (!lock) return false;
        for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = target.image->row(static_cast<std::int32_t>(y));
        if (!readPngRows(structs.png(), rows.data())) return false;
        image = std::move(target.image);
        return true;
    }

    // Colour and alpha are interleaved in libpng's rows, so neither image can receive them
    // directly. The grey type was not widened in this mode and has two bytes per pixel.
    const std::size_t bytesPerPixel = layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 2;
    if (layout.rowBytes != layout.width * bytesPerPixel) return false;
    Ref<Image> colour;
    if (bytesPerPixel == 4) {
        colour = makeRef<Image24>(size);
    } else {
        colour = makeRef<Image8Gray>(size);
    }
    auto alphaImage = makeRef<Image8Gray>(size);
    if (colour->pixels() == nullptr || alphaImage->pixels() == nullptr) return false;
    std::vector<std::uint8_t> buffer(layout.rowBytes * layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = buffer.data() + y * layout.rowBytes;
    if (!readPngRows(structs.png(), rows.data())) return false;
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alphaImage);
    if (!colourLock || !alphaLock) return false;
    // Alpha is the last byte of a pixel, so this number is both the size of the colour part and
    // the offset of the alpha. The pixel 10 20 30 128 puts 10 20 30 at x * 3 in the colour row and
    // 128 at x in the alpha row; a grey pixel splits into one byte each.
    const std::size_t colourBytes = bytesPerPixel - 1;
    for (png_uint_32 y = 0; y < layout.height; ++y) {
        const std::uint8_t* pixel = rows[y];
        std::uint8_t* colourRow = colour->row(static_cast<std::int32_t>(y));
        std::uint8_t* alphaRow = alphaImage->row(static_cast<std::int32_t>(y));
        for (png_uint_32 x = 0; x < layout.width; ++x, pixel += bytesPerPixel) {
            std::memcpy(colourRow + x * colourBytes, pixel, colourBytes);
            alphaRow[x] = pixel[colourBytes];
        }
    }
    image = std::move(colour);
    alpha = std::move(alphaImage);
    return true;
}
