/*
 * Turns the opaque runs of an ImageZAR into stored colour products in two walks over its run data.
 * prepare compares each draw's form, opacity and table with the last ones: a change only records
 * the new key and frees the old arrays, and a match builds them if need be. The first walk in
 * build finds the stretches and gives every row its place, and the second fills in the products.
 * Pointers from stretchAt and the header's accessors go stale when prepare sees another key, so
 * prepare comes first in a draw.
 */
#include "engine/image/ZarReadyPixels.h"

#include <algorithm>
#include <cstring>

#include "engine/image/ImageZAR.h"

bool ZarReadyPixels::prepare(const ImageZAR& image, ZarReadyForm form, const std::uint8_t* table,
                             std::uint32_t opacity) {
    const std::size_t bytes = tableBytes(form);
    // The form is compared first because it fixes how many bytes count: after a 32-bit table, a
    // 16-bit one leaves old bytes past 512 that must not matter.
    if (form == form_ && opacity == opacity_ && std::memcmp(table, table_.data(), bytes) == 0) {
        // build gives up on empty or oversized images without setting built_, so each matching
        // draw tries again, at the cost of one size check.
        if (!built_) build(image);
        return built_;
    }
    std::memcpy(table_.data(), table, bytes);
    form_ = form;
    opacity_ = opacity;
    built_ = false;
    // The old products are of no use to another table or opacity.
    std::vector<std::ptrdiff_t>().swap(rowBase_);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::int32_t>().swap(rowStretches_);
    std::vector<Stretch>().swap(stretches_);
    std::vector<std::uint32_t>().swap(outer_);
    std::vector<std::uint16_t>().swap(middle_);
    std::vector<std::uint16_t>().swap(fields_);
    fieldPlane_ = 0;
    return false;
}

void ZarReadyPixels::build(const ImageZAR& image) {
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMostPixels) return;
    const std::vector<std::uint8_t>& runs = image.runData();
    const std::uint8_t* data = runs.data();
    const std::size_t end = runs.size();

    // Calls each run of a row (none for a missing or broken row) with its
    // kind, first pixel, length, control byte's offset and payload.
    const auto eachRun = [&](std::int32_t y, auto&& use) {
        const std::int32_t offset = image.rowOffset(y);
        if (offset == ImageZAR::kNoRow) return;
        std::size_t position = static_cast<std::size_t>(offset);
        // A run of length 0 leaves x as it is but still uses up its control byte, so the check
        // against end stops even a row of nothing but such runs.
        for (std::int32_t x = 0; x < width;) {
            if (position >= end) return;
            const std::size_t control = position++;
            const auto kind = static_cast<ZarRunKind>(data[control] & 3);
            // The low two bits are the kind and the upper six the length: 41 is kind 1 with 10
            // pixels. Clipping to the width keeps later writes within the row.
            const std::int32_t n = std::min<std::int32_t>(data[control] >> 2, width - x);
            std::size_t payload = static_cast<std::size_t>(n) * (kind == ZarRunKind::Translucent ? 2 : 1);
            if (kind == ZarRunKind::Transparent) payload = 0;
            // Runs reported before a truncated one stay in use; both walks stop at the same place.
            if (end - position < payload) return;
            use(kind, x, n, static_cast<std::int32_t>(control), data + position);
            position += payload;
            x += n;
        }
    };

    rowBase_.assign(static_cast<std::size_t>(height), 0);
    rowStretches_.assign(static_cast<std::size_t>(height) + 1, 0);
    stretches_.clear();
    std::size_t total = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        rowStretches_[static_cast<std::size_t>(y)] = static_cast<std::int32_t>(stretches_.size());
        const std::size_t rowFirst = stretches_.size();
        // Opaque runs of no pixels neither start a stretch nor end one, as
        // in the row functions; any other run ends one.
        bool open = false;
        // Opaque runs of 63 and 10 pixels from x = 5 merge into {5, 78, -1}; a following run of
        // another kind then puts its control offset in next.
        eachRun(y, [&](ZarRunKind kind, std::int32_t x, std::int32_t n, std::int32_t control, const std::uint8_t*) {
            if (kind != ZarRunKind::Opaque) {
                if (open) stretches_.back().next = control;
                open = false;
            } else if (n > 0 && open) {
                stretches_.back().end = x + n;
            } else if (n > 0) {
                stretches_.push_back({x, x + n, -1});
                open = true;
            }
        });
        if (stretches_.size() > rowFirst) {
            const std::int32_t from = stretches_[rowFirst].start;
            // The base may be negative: with total 0 and a first opaque pixel at 30 it is -30, so
            // pixel 30 lands at 0. Gaps between a row's stretches take up slots too.
            rowBase_[static_cast<std::size_t>(y)] = static_cast<std::ptrdiff_t>(total) - from;
            total += static_cast<std::size_t>(stretches_.back().end - from);
        }
    }
    // The extra entry closes the last row's range.
    rowStretches_[static_cast<std::size_t>(height)] = static_cast<std::int32_t>(stretches_.size());

    // The products of every entry once, then of every pixel from them.
    std::array<std::uint16_t, 256> products[3];
    const std::uint8_t* entries = table_.data();
    const std::uint32_t w = opacity_;
    for (std::size_t i = 0; i < 256; ++i) {
        if (form_ == ZarReadyForm::Bytes32) {
            // At full opacity the largest product is 255 * 255 = 65025, which still fits 16 bits.
            for (std::size_t k = 0; k < 3; ++k) products[k][i] = static_cast<std::uint16_t>(entries[4 * i + k] * w);
        } else {
            const std::uint32_t c = entries[2 * i] | std::uint32_t{entries[2 * i + 1]} << 8;
            const bool is565 = form_ == ZarReadyForm::Rgb565;
            const std::uint32_t red = is565 ? c >> 11 : (c >> 10) & 0x1F;
            const std::uint32_t green = is565 ? (c >> 5) & 0x3F : (c >> 5) & 0x1F;
            products[0][i] = static_cast<std::uint16_t>(red * w);
            products[1][i] = static_cast<std::uint16_t>(green * w);
            products[2][i] = static_cast<std::uint16_t>((c & 0x1F) * w);
        }
    }
    const bool wide = form_ == ZarReadyForm::Bytes32;
    if (wide) {
        outer_.assign(total, 0);
        middle_.assign(total, 0);
    } else {
        fields_.assign(3 * total, 0);
        fieldPlane_ = total;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const std::ptrdiff_t base = rowBase_[static_cast<std::size_t>(y)];
        eachRun(y, [&](ZarRunKind kind, std::int32_t x, std::int32_t n, std::int32_t, const std::uint8_t* indices) {
            if (kind != ZarRunKind::Opaque) return;
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint8_t index = indices[i];
                const auto at = static_cast<std::size_t>(base + x + i);
                if (wide) {
                    // This word layout lets the AVX2 blend add outer_ straight to its 16-bit
                    // lanes.
                    outer_[at] = products[0][index] | std::uint32_t{products[2][index]} << 16;
                    middle_[at] = products[1][index];
                } else {
                    for (std::size_t k = 0; k < 3; ++k) fields_[k * total + at] = products[k][index];
                }
            }
        });
    }
    // Set last, so the form counts as built only once all products are in place.
    built_ = true;
}

const ZarReadyPixels::Stretch* ZarReadyPixels::stretchAt(std::int32_t y, std::int32_t x) const {
    const auto row = static_cast<std::size_t>(y);
    if (row + 1 >= rowStretches_.size()) return nullptr;
    const auto first = stretches_.begin() + rowStretches_[row];
    const auto last = stretches_.begin() + rowStretches_[row + 1];
    // Finds the first stretch ending after x. With 5 to 78 and 90 to 100, x = 78 finds the second,
    // whose start is past x, so the result is null.
    const auto found =
        std::upper_bound(first, last, x, [](std::int32_t at, const Stretch& stretch) { return at < stretch.end; });
    return found != last && found->start <= x ? &*found : nullptr;
}

std::size_t ZarReadyPixels::memorySize() const {
    return sizeof(*this) + rowBase_.capacity() * sizeof(std::ptrdiff_t) +
           rowStretches_.capacity() * sizeof(std::int32_t) + stretches_.capacity() * sizeof(Stretch) +
           outer_.capacity() * sizeof(std::uint32_t) + middle_.capacity() * sizeof(std::uint16_t) +
           fields_.capacity() * sizeof(std::uint16_t);
}
