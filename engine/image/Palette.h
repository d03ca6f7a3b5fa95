#pragma once
// The colour table of a paletted image, with nearest-colour search (fast
// through an inverse lookup table while a caller converts many pixels),
// shading (multiplier, blend toward a colour, tint with desaturation) and
// shade tables: the shaded entries as ready destination pixel words, cached
// per shading and destination format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/PixelFormat.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"

class BIStream;
class BOStream;
class Image;
class Palette;

/// One palette's entries shaded and converted for one destination format.
class PaletteShade {
public:
    /// tintColor (r, g, b), tintStrength, desaturation, colorScale (r, g, b),
    /// blendColor (r, g, b), blendAmount.
    using Parameters = std::array<float, 12>;

    /// Records the format and the palette's shading, rebuilds the palette's
    /// shaded colours and fills the pixel table (empty below 16 bits).
    void build(Palette& palette, const PixelFormat& format);

    /// True when built for this destination (depth and masks) and shading.
    bool matches(const PixelFormat& format, const Parameters& parameters) const;
    bool builtFor(const PixelFormat& format) const;

    std::uint8_t format = 0;
    /// The masks of the destination too: a 555 table is no good to a 565 surface.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    Parameters parameters{};
    /// Entries every pixel table holds at least, so any byte index is safe.
    static constexpr std::size_t kMinEntries = 256;
    /// One little-endian pixel word per entry: 4 bytes for 32-bit, 2 for
    /// 16-bit; padded with zero words up to kMinEntries (empty for an empty
    /// palette).
    std::vector<std::uint8_t> pixelTable;
};

class Palette : public Object {
public:
    /// Entries of the inverse lookup table, one per 6-6-5-bit colour key.
    static constexpr std::size_t kLookupSize = 131072;
    /// Palettes longer than this never get a lookup table.
    static constexpr std::size_t kLookupMaxColors = 256;
    /// Shade tables kept per palette, most recently used first.
    static constexpr std::size_t kShadeCacheLimit = 5;
    /// The most entries a palette read from a stream may declare.
    static constexpr std::uint32_t kMaxStreamColors = 65536;

    /// No entries, default shading, no lookup table, dirty.
    Palette();
    ~Palette() override;

    String className() const override;
    std::size_t memorySize() const override;

    // --- entries ---
    const std::vector<Color>& colors() const { return colors_; }
    /// Changing entries neither marks the palette dirty nor drops cached shades.
    std::vector<Color>& colors() { return colors_; }
    /// New entries with a clean slate: cached shade tables are dropped, so no
    /// table built for the old colours is served again.
    void replaceColors(const std::vector<Color>& entries);
    std::size_t size() const { return colors_.size(); }
    /// Exactly 256 grey entries (i, i, i, 255).
    void setGrayRamp();
    /// A new palette with a copy of the entries only (default shading, no
    /// lookup table, no shades); with exactly256 a longer list is cut and a
    /// shorter one extended with transparent black.
    Ref<Palette> copyColors(bool exactly256) const;

    /// The entry count as u32, then each entry as blue, green, red, alpha.
    void write(BOStream& out) const;
    /// Reads the form write() produces. A count above kMaxStreamColors or a
    /// stream that fails part-way sets the stream's fail bit, answers false
    /// and leaves the entries as they were.
    bool read(BIStream& in);

    // --- nearest colour ---
    /// (red >> 2) * 2048 + (green >> 2) * 32 + (blue >> 3).
    static std::uint32_t colorKey(Color c) {
        return (std::uint32_t{c.r} >> 2) * 2048u + (std::uint32_t{c.g} >> 2) * 32u + (std::uint32_t{c.b} >> 3);
    }
    /// The index of the nearest entry: through the lookup table while one is
    /// in use, else by search with a "Performance issue" warning; an empty
    /// palette answers the colour's grey level.
    int findColor(Color c);
    /// The first entry, among the first `limit`, with the smallest distance
    /// 900 dr^2 + 3481 dg^2 + 121 db^2; alpha is ignored. -1 when there is none.
    int nearestColor(Color c, std::size_t limit = static_cast<std::size_t>(-1)) const;
    /// Brackets a conversion of many pixels with a lazily filled lookup table.
    void beginLookup();
    void endLookup();
    std::int32_t lookupUsers() const { return lookupUsers_; }
    /// The raw table (index + 1 per key, 0 while not computed); empty when off.
    const std::vector<std::uint16_t>& lookupTable() const { return lookup_; }

    // --- shading ---
    void setColorScale(const ColorVector& scale);
    void setBlendColor(const ColorVector& color, float amount);
    void setTint(const ColorVector& tint, float strength, float desaturation);
    void resetShading();
    /// The shading rule applied to one colour.
    ColorVector shadeColor(ColorVector in) const;
    /// Makes currentShade() the table of the current shading for the format.
    void selectShade(const PixelFormat& format);

    const ColorVector& colorScale() const { return colorScale_; }
    const ColorVector& blendColor() const { return blendColor_; }
    float blendAmount() const { return blendAmount_; }
    const ColorVector& tintColor() const { return tintColor_; }
    float tintStrength() const { return tintStrength_; }
    float desaturation() const { return desaturation_; }
    PaletteShade::Parameters shadingParameters() const;
    bool dirty() const { return dirty_; }

    const PaletteShade* currentShade() const { return currentShade_; }
    /// The entries after the shading of the last table built, opaque.
    const std::vector<Color>& shadedColors() const { return shadedColors_; }
    std::size_t shadeCacheSize() const { return shadeCache_.size(); }
    /// How many shade tables this palette has built (for tests and tuning).
    std::uint32_t shadeBuildCount() const { return shadeBuildCount_; }

    /// Every entry as a filled 10 x 10 square, 16 to a row, from the origin.
    void drawSwatches(Image& image, Point origin) const;

private:
    friend class PaletteShade;

    void prepareLookup();
    void fillLookupCell(std::uint32_t key);

    std::vector<Color> colors_;
    std::vector<Color> shadedColors_;
    PaletteShade* currentShade_ = nullptr;
    std::int32_t lookupUsers_ = 0;
    std::vector<std::uint16_t> lookup_;
    ColorVector colorScale_ = ColorVector::white;
    ColorVector blendColor_ = ColorVector::white;
    float blendAmount_ = 0.0f;
    ColorVector tintColor_ = ColorVector::white;
    float tintStrength_ = 0.0f;
    float desaturation_ = 0.0f;
    bool dirty_ = true;
    std::list<std::unique_ptr<PaletteShade>> shadeCache_;
    std::uint32_t shadeBuildCount_ = 0;
};
