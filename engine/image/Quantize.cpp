/*
 * Builds a palette in one pass over the pixels that feeds two stores at once: a histogram of
 * colour cells and a list of the exact colours met so far. The list is the result as long as it
 * has room; the first colour too many makes finish replace it with the averages of boxes cut from
 * the histogram. begin has to run before the counting and finish after it, since all stages work
 * on the same members, and several images may be counted in between.
 */
#include "engine/image/Quantize.h"

#include <algorithm>
#include <limits>

#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"

namespace {

// Weights that make a distance along each axis of the 6-6-5-bit key space
// comparable: 4 * 30, 4 * 59, 8 * 11 (cell size times luminance weight).
constexpr std::int32_t kRedWeight = 120;
constexpr std::int32_t kGreenWeight = 236;
constexpr std::int32_t kBlueWeight = 88;

// The product 64 * 64 * 32 = 131072 is kHistogramSize, so these counts, the strides in cellIndex
// and the cell centres in boxColor can only change together.
constexpr std::int32_t kRedCells = 64;
constexpr std::int32_t kGreenCells = 64;
constexpr std::int32_t kBlueCells = 32;

// Must agree with Palette::colorKey, because countColor fills the histogram by that key and the
// cut reads it by this index. Cell (1, 2, 3) is 2048 + 64 + 3 = 2115; the last one, (63, 63, 31),
// is 131071.
std::size_t cellIndex(std::int32_t r6, std::int32_t g6, std::int32_t b5) {
    return static_cast<std::size_t>(r6) * 2048u + static_cast<std::size_t>(g6) * 32u + static_cast<std::size_t>(b5);
}

// The fixed alpha makes pixels that differ only in alpha count as one colour.
std::uint32_t opaqueWord(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return Color(blue, green, red, 255).word();
}

}  // namespace

Quantizer::Quantizer() : histogram_(kHistogramSize, 0) {}

Quantizer::~Quantizer() = default;

// --- runs ------------------------------------------------------------------------

const Palette& Quantizer::generatePalette(Image& image, int wantedCount) {
    begin(wantedCount);
    countImage(image, -1);
    finish();
    return palette_;
}

const Palette& Quantizer::generatePaletteForImages(const std::vector<Image*>& images, int wantedCount) {
    begin(wantedCount);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A null entry still uses up its number, so a warning names the position in the caller's
        // list.
        if (images[i] == nullptr) continue;
        countImage(*images[i], static_cast<int>(i));
    }
    finish();
    return palette_;
}

void Quantizer::begin(int wantedCount) {
    // Clamped before the cast, as a negative count would turn into a huge unsigned one.
    wanted_ = static_cast<std::size_t>(std::clamp(wantedCount, 0, kMaxColors));
    palette_.colors().assign(wanted_, Color());
    std::fill(histogram_.begin(), histogram_.end(), 0u);
    distinctCount_ = 0;
    overflow_ = false;
    boxes_.clear();
    seen_.fill(kEmptySlot);
}

// --- counting --------------------------------------------------------------------

void Quantizer::countImage(Image& image, int imageNumber) {
    const PixelFormat& format = image.format();
    const bool direct32 = format.isStandard32();
    // Only the single-image run reads 24-bit rows directly.
    const bool direct24 = imageNumber < 0 && format.bitsPerPixel == 24;
    if (!direct32 && !direct24) {
        if (imageNumber < 0) {
            reportWarning("image/quantize", 733, "Performance issue: unoptimized generatePalette()");
        } else {
            reportWarning("image/quantize", 771, "Performance issue: unoptimized generatePalette(), image no: %d",
                          imageNumber);
        }
    }

    ImageLock lock(image);
    // An image that cannot be locked adds nothing, and the run goes on with what the others gave.
    if (!lock) return;
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    if ((direct32 || direct24) && image.pixels() != nullptr) {
        const std::size_t step = direct32 ? 4 : 3;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* in = image.row(y);
            for (std::int32_t x = 0; x < width; ++x, in += step) countColor(in[0], in[1], in[2]);
        }
        return;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const Color c = image.getPixel(Point(x, y));
            countColor(c.b, c.g, c.r);
        }
    }
}

// The histogram takes every pixel, even while the list still has room, because a later overflow
// needs the counts from the very first pixel on. After an overflow the list no longer matters and
// only the histogram is kept up.
void Quantizer::countColor(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    std::uint32_t& counter = histogram_[Palette::colorKey(Color(blue, green, red, 255))];
    // Saturate: a wrapped counter would make a full cell look empty.
    if (counter != std::numeric_limits<std::uint32_t>::max()) ++counter;
    if (overflow_) return;

    const std::uint32_t word = opaqueWord(blue, green, red);
    // The set of collected colours stands in for a linear search of the list;
    // the list itself keeps the order in which colours were first met.
    std::size_t slot = (word * 2654435761u) >> (32 - kSeenBits);
    // Linear probing, wrapping by the mask since the size is a power of two. At most 256 of the
    // 1024 slots are ever filled, so the search is sure to end at an empty one.
    while (seen_[slot] != kEmptySlot) {
        if (seen_[slot] == word) return;
        slot = (slot + 1) & (seen_.size() - 1);
    }
    if (static_cast<std::size_t>(distinctCount_) < wanted_) {
        seen_[slot] = word;
        palette_.colors()[static_cast<std::size_t>(distinctCount_)] = Color::fromWord(word);
        ++distinctCount_;
    } else {
        // With 256 wanted, the 257th distinct colour gets here; with 0 wanted, the first one does.
        overflow_ = true;
    }
}

// --- result ----------------------------------------------------------------------

void Quantizer::finish() {
    // Without overflow the collected colours stand as they are, the rest 0.
    if (!overflow_) return;
    medianCut();
    std::vector<Color>& colors = palette_.colors();
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = i < boxes_.size() ? boxColor(boxes_[i]) : Color();
}

// Starts from one box around all counted cells and halves a chosen box until there are enough or
// none can be split. Boxes are shrunk as soon as they are made, so the end slices of each axis
// hold counts and both halves of a split are non-empty.
void Quantizer::medianCut() {
    boxes_.clear();
    if (wanted_ == 0) return;
    QuantBox whole;
    whole.redMax = kRedCells - 1;
    whole.greenMax = kGreenCells - 1;
    whole.blueMax = kBlueCells - 1;
    shrink(whole);
    boxes_.push_back(whole);

    while (boxes_.size() < wanted_) {
        // The first half of the boxes comes from splitting those with the most occupied cells, the
        // rest from splitting the widest. For 256 wanted, the change comes once there are 129
        // boxes.
        const bool byColorCount = 2 * boxes_.size() <= wanted_;
        std::size_t chosen = boxes_.size();
        std::int32_t best = 0;
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const QuantBox& box = boxes_[i];
            // Volume 0 means a single cell, which has nothing left to split.
            if (box.volume <= 0) continue;
            const std::int32_t measure = byColorCount ? box.colorCount : box.volume;
            if (chosen == boxes_.size() || measure > best) {
                chosen = i;
                best = measure;
            }
        }
        if (chosen == boxes_.size()) break;

        QuantBox& box = boxes_[chosen];
        QuantBox split = box;
        const std::int32_t redExtent = (box.redMax - box.redMin) * kRedWeight;
        const std::int32_t greenExtent = (box.greenMax - box.greenMin) * kGreenWeight;
        const std::int32_t blueExtent = (box.blueMax - box.blueMin) * kBlueWeight;
        // A box with volume has a largest extent above 0, so min < max on the chosen axis and mid
        // + 1 stays in range: green 0..63 becomes 0..31 and 32..63. Ties between green and another
        // axis for the largest go to green, those between red and blue to red.
        if (blueExtent > redExtent && blueExtent > greenExtent) {
            const std::int32_t mid = (box.blueMin + box.blueMax) / 2;
            box.blueMax = mid;
            split.blueMin = mid + 1;
        } else if (greenExtent >= redExtent) {
            const std::int32_t mid = (box.greenMin + box.greenMax) / 2;
            box.greenMax = mid;
            split.greenMin = mid + 1;
        } else {
            const std::int32_t mid = (box.redMin + box.redMax) / 2;
            box.redMax = mid;
            split.redMin = mid + 1;
        }
        shrink(box);
        shrink(split);
        boxes_.push_back(split);  // after the last use of the reference into the vector
    }
}

// Tests the one-cell-thick slice at value on the given axis (0 red, 1 green, 2 blue), bounded by
// the box on the other two.
bool Quantizer::sliceHasCounts(const QuantBox& box, int axis, std::int32_t value) const {
    const std::int32_t r0 = axis == 0 ? value : box.redMin;
    const std::int32_t r1 = axis == 0 ? value : box.redMax;
    const std::int32_t g0 = axis == 1 ? value : box.greenMin;
    const std::int32_t g1 = axis == 1 ? value : box.greenMax;
    const std::int32_t b0 = axis == 2 ? value : box.blueMin;
    const std::int32_t b1 = axis == 2 ? value : box.blueMax;
    for (std::int32_t r = r0; r <= r1; ++r)
        for (std::int32_t g = g0; g <= g1; ++g)
            for (std::int32_t b = b0; b <= b1; ++b)
                if (histogram_[cellIndex(r, g, b)] != 0) return true;
    return false;
}

// Pulls each side in to the nearest slice with counts, then measures the box. One pass over the
// axes is enough, since dropping empty slices on one axis removes no counted cell from the others.
void Quantizer::shrink(QuantBox& box) const {
    struct Axis {
        std::int32_t QuantBox::*min;
        std::int32_t QuantBox::*max;
    };
    static constexpr Axis axes[3] = {{&QuantBox::redMin, &QuantBox::redMax},
                                     {&QuantBox::greenMin, &QuantBox::greenMax},
                                     {&QuantBox::blueMin, &QuantBox::blueMax}};
    for (int a = 0; a < 3; ++a) {
        std::int32_t& min = box.*axes[a].min;
        std::int32_t& max = box.*axes[a].max;
        if (min < max) {
            for (std::int32_t v = min; v <= max; ++v) {
                if (sliceHasCounts(box, a, v)) {
                    min = v;
                    break;
                }
            }
        }
        if (min < max) {
            for (std::int32_t v = max; v >= min; --v) {
                if (sliceHasCounts(box, a, v)) {
                    max = v;
                    break;
                }
            }
        }
    }

    const std::int32_t dr = (box.redMax - box.redMin) * kRedWeight;
    const std::int32_t dg = (box.greenMax - box.greenMin) * kGreenWeight;
    const std::int32_t db = (box.blueMax - box.blueMin) * kBlueWeight;
    // Fits 32 bits even for the whole space: 7560² + 14868² + 2728² = 285653008.
    box.volume = dr * dr + dg * dg + db * db;
    std::int32_t count = 0;
    for (std::int32_t r = box.redMin; r <= box.redMax; ++r)
        for (std::int32_t g = box.greenMin; g <= box.greenMax; ++g)
            for (std::int32_t b = box.blueMin; b <= box.blueMax; ++b)
                if (histogram_[cellIndex(r, g, b)] != 0) ++count;
    box.colorCount = count;
}

// Averages the cell centres weighted by their pixel counts. Red cell 10 (centre 42) met once and
// cell 11 (centre 46) met twice give (134 + 1) / 3 = 45, half of total being added to round to
// nearest.
Color Quantizer::boxColor(const QuantBox& box) const {
    std::uint64_t total = 0, red = 0, green = 0, blue = 0;
    for (std::int32_t r = box.redMin; r <= box.redMax; ++r) {
        for (std::int32_t g = box.greenMin; g <= box.greenMax; ++g) {
            for (std::int32_t b = box.blueMin; b <= box.blueMax; ++b) {
                const std::uint64_t c = histogram_[cellIndex(r, g, b)];
                if (c == 0) continue;
                total += c;
                red += c * static_cast<std::uint64_t>(r * 4 + 2);
                green += c * static_cast<std::uint64_t>(g * 4 + 2);
                blue += c * static_cast<std::uint64_t>(b * 8 + 4);
            }
        }
    }
    if (total == 0) return Color::black;
    const auto mean = [total](std::uint64_t sum) { return static_cast<std::uint8_t>((sum + total / 2) / total); };
    return Color(mean(blue), mean(green), mean(red), 255);
}
