#pragma once
// An ImageZAR's opaque pixels made ready for unshaded blends into 32-bit or
// 16-bit images at one opacity: each colour taken out of the table and
// multiplied by the opacity once (per byte in 32 bits, per field in 16), so
// the blend reads products instead of indices and needs no table lookup.
// The products are exact (c * w fits 16 bits), so the pixels drawn are the
// plain loop's. Built on the second draw in a row with the same table and
// opacity, so a fading sprite does not rebuild it on every draw; dropped
// with the image's runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ImageZAR;

/// The table the products are made from: 32-bit entries (every byte a
/// channel, in either order), or 16-bit 565 or 555 ones.
enum class ZarReadyForm : std::uint8_t { Bytes32, Rgb565, Rgb555 };

class ZarReadyPixels {
public:
    /// Images with more pixels than this never get the form (it takes six bytes a pixel).
    static constexpr std::int64_t kMostPixels = std::int64_t{2048} * 1024;

    /// Records a draw with this table (256 entries of the form's size) and
    /// opacity: true when the form is built for them (it is built now if the
    /// draw before had them too), false while it is not.
    bool prepare(const ImageZAR& image, ZarReadyForm form, const std::uint8_t* table, std::uint32_t opacity);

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

    /// Bytes32: for source pixel x of row y (an opaque one), bytes 0 and 2
    /// of its colour times the opacity, as the low and high word.
    const std::uint32_t* outerAt(std::int32_t y, std::int32_t x) const {
        return outer_.data() + rowBase_[static_cast<std::size_t>(y)] + x;
    }
    /// Byte 1 of its colour times the opacity, beside outerAt.
    const std::uint16_t* middleAt(std::int32_t y, std::int32_t x) const {
        return middle_.data() + rowBase_[static_cast<std::size_t>(y)] + x;
    }

    /// 565 and 555: for source pixel x of row y (an opaque one), field k
    /// (0 red, 1 green, 2 blue) of its colour, shifted down, times the opacity.
    const std::uint16_t* fieldAt(int k, std::int32_t y, std::int32_t x) const {
        return fields_.data() + static_cast<std::size_t>(k) * fieldPlane_ + rowBase_[static_cast<std::size_t>(y)] + x;
    }

    bool built() const { return built_; }
    ZarReadyForm form() const { return form_; }
    /// Bytes held, the key's copy of the table included.
    std::size_t memorySize() const;

private:
    void build(const ImageZAR& image);

    /// The table's bytes the form was asked for.
    static std::size_t tableBytes(ZarReadyForm form) { return form == ZarReadyForm::Bytes32 ? 1024 : 512; }

    std::array<std::uint8_t, 1024> table_{};
    ZarReadyForm form_ = ZarReadyForm::Bytes32;
    std::uint32_t opacity_ = 0;
    bool built_ = false;
    /// Per row: where its pixel x lies, less x; each row keeps its first to last opaque pixel.
    std::vector<std::ptrdiff_t> rowBase_;
    /// Row y's stretches are stretches_[rowStretches_[y]] up to rowStretches_[y + 1], left to right.
    std::vector<std::int32_t> rowStretches_;
    std::vector<Stretch> stretches_;
    std::vector<std::uint32_t> outer_;
    std::vector<std::uint16_t> middle_;
    /// 16-bit forms: three planes of fieldPlane_ products, red, green, blue.
    std::vector<std::uint16_t> fields_;
    std::size_t fieldPlane_ = 0;
};
