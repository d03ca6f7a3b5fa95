/*
 * Finds the nearest entry of a colour table for a given colour, and turns the table into ready
 * pixel words under a tint, blend and scale. Between beginLookup and endLookup, findColor goes
 * through an inverse table filled one cell at a time; outside that bracket it searches linearly.
 * The shading setters only store values and mark the palette dirty. selectShade then takes a
 * PaletteShade from the palette's own cache or has one built, and build first asks a per-thread
 * store shared by palettes. The cache owns the shades; currentShade_ merely points into it.
 */
#include "engine/image/Palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "engine/image/ChannelMath.h"
#include "engine/image/Image.h"
#include "engine/image/Image8.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

// Truncates instead of rounding: 0.5 gives 127.5 and so 127. Both range checks precede the cast
// because converting a float outside the range of int is undefined, and shadeColor does not clamp
// its results.
std::uint8_t unitToByte(float c) {
    const float v = c * 255.0f;
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

}  // namespace

// --- object ------------------------------------------------------------------

Palette::Palette() = default;

Palette::~Palette() = default;

String Palette::className() const { return String("Palette"); }

// Counts the entries alone, so 256 of them give 1149; the lookup table, shaded colours and cached
// shades are left out.
std::size_t Palette::memorySize() const { return 125 + 4 * colors_.size(); }

// --- entries -----------------------------------------------------------------

void Palette::setGrayRamp() {
    colors_.resize(256);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        colors_[static_cast<std::size_t>(i)] = Color(v, v, v, 255);
    }
}

Ref<Palette> Palette::copyColors(bool exactly256) const {
    Ref<Palette> copy = makeRef<Palette>();
    copy->colors_ = colors_;
    if (exactly256) copy->colors_.resize(256, Color(0, 0, 0, 0));
    return copy;
}

// --- nearest colour ----------------------------------------------------------

int Palette::nearestColor(Color c, std::size_t limit) const {
    // A limit past the end is cut to the entry count, which is how the default of size_t(-1) comes
    // to mean the whole palette.
    const std::size_t count = std::min(limit, colors_.size());
    int best = -1;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const Color& e = colors_[i];
        const std::int64_t dr = int{e.r} - int{c.r};
        const std::int64_t dg = int{e.g} - int{c.g};
        const std::int64_t db = int{e.b} - int{c.b};
        // The weights are the squares of 30, 59 and 11 in fillLookupCell; change both together or
        // the two searches rank entries differently. A red difference of 10 costs 90000 and a
        // green one of 6 costs 125316, so the red miss counts as nearer.
        const std::int64_t distance = 900 * dr * dr + 3481 * dg * dg + 121 * db * db;
        // The strict comparison lets the lowest index win among duplicates and ties.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int Palette::findColor(Color c) {
    // Must come before the table is used: fillLookupCell needs at least one entry, as with none it
    // would point its keys at entry 0.
    if (colors_.empty()) return Image8Gray::grayLevel(c);
    if (!lookup_.empty()) {
        const std::uint32_t key = colorKey(c);
        // Zero means not computed yet. One fill settles 256 neighbouring keys, so similar colours
        // find their answer ready. That answer is measured from the centre of the key's colour
        // range, so it can differ from what nearestColor gives for the exact colour.
        if (lookup_[key] == 0) fillLookupCell(key);
        return lookup_[key] - 1;
    }
    reportWarning("image/palette", 858, "Performance issue: call to findColor()");
    return nearestColor(c);
}

void Palette::beginLookup() {
    // Brackets may nest; only the outermost one sets the table up. For a palette that is too long,
    // prepareLookup puts the count back to 0, and the matching endLookup then returns early.
    if (lookupUsers_++ == 0) prepareLookup();
}

void Palette::endLookup() {
    if (lookupUsers_ <= 0) return;  // unbalanced end: nothing to release
    // An empty table is what tells findColor that no lookup is on. clear() keeps the vector's
    // capacity, so a later bracket can reuse the memory.
    if (--lookupUsers_ == 0) lookup_.clear();
}

// Runs at the first beginLookup and again from read, where the cells already filled would name the
// old entries.
void Palette::prepareLookup() {
    if (colors_.size() > kLookupMaxColors) {
        lookupUsers_ = 0;
        lookup_.clear();
        return;
    }
    lookup_.assign(kLookupSize, 0);
}

// A cell is the 8 x 8 x 4 keys around the key: 32 colour values per channel.
// Entries that cannot be nearest to any key of the cell are pruned first:
// an entry whose smallest possible distance to the cell exceeds another
// entry's largest possible distance never wins there.
void Palette::fillLookupCell(std::uint32_t key) {
    // Undoes colorKey: six bits of red, six of green, five of blue.
    const int r6 = static_cast<int>(key >> 11);
    const int g6 = static_cast<int>((key >> 5) & 63);
    const int b5 = static_cast<int>(key & 31);

    struct Range {
        int min, max, centre, weight;
    };
    // A red or green key spans 4 values and a blue key 8, so the offsets 2 and 4 move to the
    // middle of the first key's span. For r6 = 25 the cell starts at 3 * 32 = 96, its key centres
    // run from 98 to 126, and their midpoint is 112.
    const int minR = (r6 >> 3) * 32 + 2;
    const int minG = (g6 >> 3) * 32 + 2;
    const int minB = (b5 >> 2) * 32 + 4;
    const Range ranges[3] = {
        {minR, minR + 28, minR + 14, 30}, {minG, minG + 28, minG + 14, 59}, {minB, minB + 24, minB + 12, 11}};

    const auto square = [](std::int64_t v) { return v * v; };
    const std::size_t count = colors_.size();
    std::vector<std::int64_t> minDist(count), maxDist(count);
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const int values[3] = {colors_[i].r, colors_[i].g, colors_[i].b};
        std::int64_t nearSum = 0, farSum = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const Range& r = ranges[ch];
            const int v = values[ch];
            // Per channel, the near distance is to the closest key centre range end, or 0 inside
            // the range, and the far distance is to the end further away. With red 100 and the
            // range 98 to 126, near adds nothing and far adds (26 * 30) squared = 608400.
            if (v < r.min) {
                nearSum += square(std::int64_t{v - r.min} * r.weight);
                farSum += square(std::int64_t{v - r.max} * r.weight);
            } else if (v > r.max) {
                nearSum += square(std::int64_t{v - r.max} * r.weight);
                farSum += square(std::int64_t{v - r.min} * r.weight);
            } else if (v <= r.centre) {
                farSum += square(std::int64_t{v - r.max} * r.weight);
            } else {
                farSum += square(std::int64_t{v - r.min} * r.weight);
            }
        }
        minDist[i] = nearSum;
        maxDist[i] = farSum;
        // The smallest far distance: some entry is at least this close to each key of the cell.
        limit = std::min(limit, farSum);
    }

    std::int64_t best[8][8][4];
    int bestIndex[8][8][4] = {};
    // Larger than any possible distance, which stays below 300 million, so the first entry tried
    // at a key replaces it.
    for (auto& plane : best)
        for (auto& line : plane)
            for (auto& d : line) d = 0x7FFFFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        // Only a strictly greater distance is pruned. An entry that could tie stays in, so the
        // lowest index still wins as in nearestColor, and the entry that set the limit survives
        // too.
        if (minDist[i] > limit) continue;
        const Color& e = colors_[i];
        for (int ri = 0; ri < 8; ++ri) {
            const std::int64_t dr = square(std::int64_t{30} * (e.r - (minR + 4 * ri)));
            for (int gi = 0; gi < 8; ++gi) {
                const std::int64_t dg = square(std::int64_t{59} * (e.g - (minG + 4 * gi)));
                for (int bi = 0; bi < 4; ++bi) {
                    const std::int64_t d = dr + dg + square(std::int64_t{11} * (e.b - (minB + 8 * bi)));
                    if (d < best[ri][gi][bi]) {
                        best[ri][gi][bi] = d;
                        bestIndex[ri][gi][bi] = static_cast<int>(i);
                    }
                }
            }
        }
    }

    // Clearing the low bits gives the first key of the cell, whichever of its keys was asked for.
    const std::uint32_t originR = static_cast<std::uint32_t>(r6 & ~7);
    const std::uint32_t originG = static_cast<std::uint32_t>(g6 & ~7);
    const std::uint32_t originB = static_cast<std::uint32_t>(b5 & ~3);
    // Indices are stored plus one to keep 0 free for cells not computed. They fit 16 bits because
    // prepareLookup refuses palettes of more than 256 entries.
    for (std::uint32_t ri = 0; ri < 8; ++ri)
        for (std::uint32_t gi = 0; gi < 8; ++gi)
            for (std::uint32_t bi = 0; bi < 4; ++bi)
                lookup_[(originR + ri) * 2048 + (originG + gi) * 32 + originB + bi] =
                    static_cast<std::uint16_t>(bestIndex[ri][gi][bi] + 1);
}

// --- shading -----------------------------------------------------------------

void Palette::setColorScale(const ColorVector& scale) {
    // Setting the same value again leaves the palette clean, so selectShade can keep its current
    // table without a search.
    if (scale == colorScale_) return;
    colorScale_ = scale;
    dirty_ = true;
}

void Palette::setBlendColor(const ColorVector& color, float amount) {
    if (color == blendColor_ && amount == blendAmount_) return;
    blendColor_ = color;
    blendAmount_ = amount;
    dirty_ = true;
}

void Palette::setTint(const ColorVector& tint, float strength, float desaturation) {
    if (tint == tintColor_ && strength == tintStrength_ && desaturation == desaturation_) return;
    tintColor_ = tint;
    tintStrength_ = strength;
    desaturation_ = desaturation;
    dirty_ = true;
}

void Palette::replaceColors(const std::vector<Color>& entries) {
    colors_ = entries;
    // This frees the shade that currentShade_ points to, so the pointer must be reset with it; a
    // pointer obtained earlier from currentShade() is dead after this call.
    shadeCache_.clear();
    currentShade_ = nullptr;
    shadedColors_.clear();
    dirty_ = true;
}

// Cached shades stay, so a table built earlier with these default values can be found again.
void Palette::resetShading() {
    colorScale_ = ColorVector::white;
    blendColor_ = ColorVector::white;
    blendAmount_ = 0.0f;
    tintColor_ = ColorVector::white;
    tintStrength_ = 0.0f;
    desaturation_ = 0.0f;
    dirty_ = true;
}

// The order is fixed: tint, then blend, then scale, each working on the result before it. Results
// may leave the range 0 to 1.
ColorVector Palette::shadeColor(ColorVector in) const {
    float c[3] = {in.r, in.g, in.b};
    if (tintStrength_ > 0.0f) {
        // Taken before the loop, which overwrites the channels one by one. The weights add up to
        // 1, so a grey keeps its level.
        const float lum = 0.212671f * c[0] + 0.71516f * c[1] + 0.072169f * c[2];
        const float tint[3] = {tintColor_.r, tintColor_.g, tintColor_.b};
        for (int ch = 0; ch < 3; ++ch) {
            // Desaturation pulls the channel toward the luminance before the tint multiplies it,
            // and strength mixes the result in. A channel of 0.8 with tint 0.5, strength 0.5 and
            // no desaturation gives t = 0.4 and ends at 0.6.
            const float t = (c[ch] + desaturation_ * (lum - c[ch])) * tint[ch];
            c[ch] = c[ch] + tintStrength_ * (t - c[ch]);
        }
    }
    if (blendAmount_ > 0.0f) {
        const float blend[3] = {blendColor_.r, blendColor_.g, blendColor_.b};
        for (int ch = 0; ch < 3; ++ch) c[ch] = c[ch] + blendAmount_ * (blend[ch] - c[ch]);
    }
    return ColorVector(c[0] * colorScale_.r, c[1] * colorScale_.g, c[2] * colorScale_.b);
}

// Serves as the cache key for shades, so each value shadeColor reads must be in it; otherwise two
// different shadings would share one table.
PaletteShade::Parameters Palette::shadingParameters() const {
    return {tintColor_.r,  tintColor_.g,  tintColor_.b,  tintStrength_, desaturation_, colorScale_.r,
            colorScale_.g, colorScale_.b, blendColor_.r, blendColor_.g, blendColor_.b, blendAmount_};
}

void Palette::selectShade(const PixelFormat& format) {
    if (!dirty_ && currentShade_ != nullptr && currentShade_->builtFor(format)) return;

    const PaletteShade::Parameters parameters = shadingParameters();
    std::unique_ptr<PaletteShade> shade;
    for (auto it = shadeCache_.begin(); it != shadeCache_.end(); ++it) {
        if ((*it)->matches(format, parameters)) {
            // Taken out of the list here and put back at the front below, which keeps the list in
            // order of last use.
            shade = std::move(*it);
            shadeCache_.erase(it);
            break;
        }
    }
    if (!shade) {
        shade = std::make_unique<PaletteShade>();
        shade->build(*this, format);
        // Also counts a build that only copied its table from the per-thread store.
        ++shadeBuildCount_;
    }
    currentShade_ = shade.get();
    // The current shade goes in front before the list is trimmed from the back, so trimming cannot
    // free it.
    shadeCache_.push_front(std::move(shade));
    while (shadeCache_.size() > kShadeCacheLimit) shadeCache_.pop_back();
    dirty_ = false;
}

namespace {

/// A shade table built lately, with the entries it was built from. A font
/// keeps one palette per glyph, all with the same entries, and labels of many
/// colours pass through each glyph's cache of five: each table is worked out
/// once here and copied to the palettes that ask for it again.
struct BuiltShade {
    std::uint8_t format = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    PaletteShade::Parameters parameters{};
    std::vector<Color> entries;
    std::vector<Color> shaded;
    std::vector<std::uint8_t> pixelTable;
};

constexpr std::size_t kBuiltShadesKept = 32;

struct BuiltShades {
    std::array<BuiltShade, kBuiltShadesKept> slots;
    // The slot to overwrite next; the slots are used in a ring.
    std::size_t next = 0;
};

// Each thread has its own store, so no lock is needed, and tables built on one thread are not
// found from another.
BuiltShades& builtShades() {
    thread_local BuiltShades shades;
    return shades;
}

bool sameEntries(const std::vector<Color>& a, const std::vector<Color>& b) {
    // The empty test keeps memcmp from being given a null pointer. Alpha is compared too, though
    // shading ignores it, so a difference there only costs a rebuild.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Color)) == 0);
}

/// Long palettes are rare and would make the kept copies large.
bool worthKeeping(const std::vector<Color>& entries) {
    return !entries.empty() && entries.size() <= Palette::kLookupMaxColors;
}

// Expects the format, masks and parameters of the wanted shade to be set. An unused slot has no
// entries and so never matches. The result points into the ring, where a later keepBuiltShade may
// overwrite it, so copy from it at once.
const BuiltShade* findBuiltShade(const PaletteShade& wanted, const std::vector<Color>& entries) {
    if (!worthKeeping(entries)) return nullptr;
    for (const BuiltShade& built : builtShades().slots) {
        if (built.format == wanted.format && built.redMask == wanted.redMask && built.greenMask == wanted.greenMask &&
            built.blueMask == wanted.blueMask && built.parameters == wanted.parameters &&
            sameEntries(built.entries, entries)) {
            return &built;
        }
    }
    return nullptr;
}

// Called after a failed find, so a table is not stored twice. The 33rd one stored replaces the
// first.
void keepBuiltShade(const PaletteShade& shade, const std::vector<Color>& entries, const std::vector<Color>& shaded) {
    if (!worthKeeping(entries)) return;
    BuiltShades& shades = builtShades();
    BuiltShade& slot = shades.slots[shades.next];
    shades.next = (shades.next + 1) % kBuiltShadesKept;
    slot.format = shade.format;
    slot.redMask = shade.redMask;
    slot.greenMask = shade.greenMask;
    slot.blueMask = shade.blueMask;
    slot.parameters = shade.parameters;
    slot.entries = entries;
    slot.shaded = shaded;
    slot.pixelTable = shade.pixelTable;
}

}  // namespace

bool PaletteShade::builtFor(const PixelFormat& f) const {
    return format == f.bitsPerPixel && redMask == f.redMask && greenMask == f.greenMask && blueMask == f.blueMask;
}

bool PaletteShade::matches(const PixelFormat& f, const Parameters& wanted) const {
    return builtFor(f) && parameters == wanted;
}

void PaletteShade::build(Palette& palette, const PixelFormat& f) {
    // These fields must be set before findBuiltShade, which compares them.
    format = f.bitsPerPixel;
    redMask = f.redMask;
    greenMask = f.greenMask;
    blueMask = f.blueMask;
    parameters = palette.shadingParameters();
    // Other depths get no pixel table, but the fields recorded above still let the palette's cache
    // recognise the shade.
    if (format != 32 && format != 16) return;

    const std::vector<Color>& entries = palette.colors_;
    std::vector<Color>& shaded = palette.shadedColors_;
    if (const BuiltShade* built = findBuiltShade(*this, entries)) {
        shaded = built->shaded;
        pixelTable = built->pixelTable;
        return;
    }
    shaded.resize(entries.size());
    // Four or two bytes. Sixteen entries at 16 bits still take 256 * 2 = 512 bytes because of the
    // minimum.
    const std::size_t wordBytes = format / 8u;
    // An empty palette keeps an empty table: there is nothing to draw with.
    pixelTable.assign(entries.empty() ? 0 : std::max(entries.size(), kMinEntries) * wordBytes, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Color& e = entries[i];
        const ColorVector c = palette.shadeColor(ColorVector(
            e.r * channelmath::kByteToUnit, e.g * channelmath::kByteToUnit, e.b * channelmath::kByteToUnit));
        // Color takes blue first, then green, red and alpha. The entry's own alpha plays no part.
        shaded[i] = Color(unitToByte(c.b), unitToByte(c.g), unitToByte(c.r), 255);
        const std::uint32_t word = f.imageWord(shaded[i]);
        // Shifting puts the low byte first whatever the host's byte order: 0xF800 is stored as 00,
        // F8.
        for (std::size_t k = 0; k < wordBytes; ++k)
            pixelTable[i * wordBytes + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    keepBuiltShade(*this, entries, shaded);
}

// --- tools -------------------------------------------------------------------

void Palette::drawSwatches(Image& image, Point origin) const {
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        // Entry 37 lands in column 5 of row 2, at 50, 20 from the origin.
        const std::int32_t x = origin.x + static_cast<std::int32_t>(i % 16) * 10;
        const std::int32_t y = origin.y + static_cast<std::int32_t>(i / 16) * 10;
        image.rect(Rect(x, y, x + 10, y + 10), colors_[i], true, nullptr);
    }
}

// --- stream form -------------------------------------------------------------

void Palette::write(BOStream& out) const {
    out.writeUInt(static_cast<std::uint32_t>(colors_.size()));
    for (const Color& c : colors_) {
        // This byte order is the argument order of Color's constructor, on which read relies.
        const std::uint8_t bytes[4] = {c.b, c.g, c.r, c.a};
        out.write(bytes, 4);
    }
}

bool Palette::read(BIStream& in) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return false;
    // Checked before anything is allocated; it also keeps count * 4 at 262144 or less, well within
    // 32 bits.
    if (count > kMaxStreamColors) {
        in.setState(Stream::kFail);
        return false;
    }
    // Read into a buffer first, so a failure leaves colors_ untouched.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 4);
    if (count != 0) in.read(bytes.data(), count * 4);
    if (in.failed()) return false;
    colors_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        colors_[i] = Color(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]);
    if (lookupUsers_ > 0) prepareLookup();
    return true;
}
