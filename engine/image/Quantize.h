#pragma once
// Colour quantization: chooses at most 256 colours for one image or for a set
// of images. Images with few enough distinct colours get exactly those colours
// in the order first met; others get a median cut over a 6-6-5-bit histogram.
//
//     Quantizer quantizer;
//     const Palette& palette = quantizer.generatePalette(image, 256);
//     // copy palette.colors() before the quantizer goes away

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/Palette.h"

class Image;

/// One box of the median cut, in histogram cells (red and green 0..63, blue 0..31).
struct QuantBox {
    std::int32_t redMin = 0;
    std::int32_t redMax = 0;
    std::int32_t greenMin = 0;
    std::int32_t greenMax = 0;
    std::int32_t blueMin = 0;
    std::int32_t blueMax = 0;
    /// Sum of the squared weighted extents of the three axes.
    std::int32_t volume = 0;
    /// Non-empty histogram cells inside the box.
    std::int32_t colorCount = 0;
};

/// A work object: make it, call a generate function, copy the palette, let
/// it go. Each generate call starts afresh, so one object may serve several.
class Quantizer {
public:
    /// Cells of the histogram, one per Palette::colorKey.
    static constexpr std::size_t kHistogramSize = 131072;
    /// The most colours a palette is chosen with.
    static constexpr int kMaxColors = 256;

    Quantizer();
    ~Quantizer();
    Quantizer(const Quantizer&) = delete;
    Quantizer& operator=(const Quantizer&) = delete;

    /// Chooses min(wantedCount, 256) colours (0 for a count below 1) for the
    /// image. The palette always has exactly that many entries; entries no
    /// colour was chosen for are all-zero. Alpha of the image is ignored; the
    /// chosen colours have alpha 255.
    const Palette& generatePalette(Image& image, int wantedCount);
    /// The same over every non-null image of the list, counted together.
    const Palette& generatePaletteForImages(const std::vector<Image*>& images, int wantedCount);

    /// The result of the last run.
    const Palette& palette() const { return palette_; }
    /// The boxes of the last median cut (empty when the colours fitted).
    const std::vector<QuantBox>& boxes() const { return boxes_; }
    /// True when the last run met more distinct colours than it could keep.
    bool overflowed() const { return overflow_; }
    /// The distinct colours collected by the last run (at most the wanted count).
    std::int32_t distinctCount() const { return distinctCount_; }

private:
    static constexpr int kSeenBits = 10;
    static constexpr std::uint32_t kEmptySlot = 0;  // never an opaque colour word

    void begin(int wantedCount);
    /// imageNumber: the position in the list of a multi-image run, -1 for a single image.
    void countImage(Image& image, int imageNumber);
    void countColor(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
    void finish();
    void medianCut();
    bool sliceHasCounts(const QuantBox& box, int axis, std::int32_t value) const;
    void shrink(QuantBox& box) const;
    Color boxColor(const QuantBox& box) const;

    std::vector<std::uint32_t> histogram_;
    std::int32_t distinctCount_ = 0;
    bool overflow_ = false;
    Palette palette_;
    std::vector<QuantBox> boxes_;
    std::size_t wanted_ = 0;
    /// Open-addressed set of the collected colour words, for the "already met" test.
    std::array<std::uint32_t, std::size_t{1} << kSeenBits> seen_{};
};
