#pragma once
// An ImageZAR's opaque pixels made ready for unshaded blends into 32-bit
// images at one opacity: each colour taken out of the table and multiplied
// by the opacity once, so the blend reads products instead of indices. The
// products are exact (c * w fits 16 bits), so the pixels drawn are the
// plain loop's. Built on the second draw in a row with the same table and
// opacity, so a fading sprite does not rebuild it on every draw; dropped
// with the image's runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ImageZAR;

class ZarReadyPixels {
public:
    /// Images with more pixels than this never get the form (it takes six bytes a pixel).
    static constexpr std::int64_t kMostPixels = std::int64_t{2048} * 1024;

    /// Records a draw with this 32-bit table (256 entries) and opacity:
    /// true when the form is built for them (it is built now if the draw
    /// before had them too), false while it is not.
    bool prepare(const ImageZAR& image, const std::uint8_t* table, std::uint32_t opacity);

    /// Neighbouring opaque runs of a row: source pixels start to end (not
    /// included) and the offset in the run data of the control byte after
    /// them (-1 where the row ends there).
    struct Stretch {
        std::int32_t start;
        std::int32_t end;
        std::int32_t next;
    };
    /// The stretch holding source pixel x of row y; null where x is not opaque.
    const Stretch* stretchAt(std::int32_t y, std::int32_t x) const;

    /// For source pixel x of row y (an opaque one): bytes 0 and 2 of its
    /// colour times the opacity, as the low and high word.
    const std::uint32_t* outerAt(std::int32_t y, std::int32_t x) const {
        return outer_.data() + rowBase_[static_cast<std::size_t>(y)] + x;
    }
    /// Byte 1 of its colour times the opacity, beside outerAt.
    const std::uint16_t* middleAt(std::int32_t y, std::int32_t x) const {
        return middle_.data() + rowBase_[static_cast<std::size_t>(y)] + x;
    }

    bool built() const { return built_; }
    /// Bytes held, the key's copy of the table included.
    std::size_t memorySize() const;

private:
    void build(const ImageZAR& image);

    std::array<std::uint8_t, 1024> table_{};
    std::uint32_t opacity_ = 0;
    bool built_ = false;
    /// Per row: where its pixel x lies, less x; each row keeps its first to last opaque pixel.
    std::vector<std::ptrdiff_t> rowBase_;
    /// Row y's stretches are stretches_[rowStretches_[y]] up to rowStretches_[y + 1], left to right.
    std::vector<std::int32_t> rowStretches_;
    std::vector<Stretch> stretches_;
    std::vector<std::uint32_t> outer_;
    std::vector<std::uint16_t> middle_;
};
