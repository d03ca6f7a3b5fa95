#include "engine/image/ZarReadyPixels.h"

#include <algorithm>
#include <cstring>

#include "engine/image/ImageZAR.h"

bool ZarReadyPixels::prepare(const ImageZAR& image, const std::uint8_t* table, std::uint32_t opacity) {
    if (opacity == opacity_ && std::memcmp(table, table_.data(), table_.size()) == 0) {
        if (!built_) build(image);
        return built_;
    }
    std::memcpy(table_.data(), table, table_.size());
    opacity_ = opacity;
    built_ = false;
    // The old products are of no use to another table or opacity.
    std::vector<std::ptrdiff_t>().swap(rowBase_);
    std::vector<std::uint32_t>().swap(outer_);
    std::vector<std::uint16_t>().swap(middle_);
    return false;
}

void ZarReadyPixels::build(const ImageZAR& image) {
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMostPixels) return;
    const std::vector<std::uint8_t>& runs = image.runData();
    const std::uint8_t* data = runs.data();
    const std::size_t end = runs.size();

    // Calls each opaque run of a row (or none, for a missing or broken row) with its first pixel and payload.
    const auto eachOpaqueRun = [&](std::int32_t y, auto&& use) {
        const std::int32_t offset = image.rowOffset(y);
        if (offset == ImageZAR::kNoRow) return;
        std::size_t position = static_cast<std::size_t>(offset);
        for (std::int32_t x = 0; x < width;) {
            if (position >= end) return;
            const std::uint8_t control = data[position++];
            const auto kind = static_cast<ZarRunKind>(control & 3);
            const std::int32_t n = std::min<std::int32_t>(control >> 2, width - x);
            const std::size_t payload = static_cast<std::size_t>(n) * (kind == ZarRunKind::Translucent ? 2 : 1);
            if (kind == ZarRunKind::Transparent) {
                x += n;
                continue;
            }
            if (end - position < payload) return;
            if (kind == ZarRunKind::Opaque) use(x, n, data + position);
            position += payload;
            x += n;
        }
    };

    rowBase_.assign(static_cast<std::size_t>(height), 0);
    std::vector<std::int32_t> first(static_cast<std::size_t>(height), width);
    std::vector<std::int32_t> last(static_cast<std::size_t>(height), 0);
    std::size_t total = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        auto& from = first[static_cast<std::size_t>(y)];
        auto& to = last[static_cast<std::size_t>(y)];
        eachOpaqueRun(y, [&](std::int32_t x, std::int32_t n, const std::uint8_t*) {
            if (n == 0) return;
            from = std::min(from, x);
            to = std::max(to, x + n);
        });
        if (from < to) {
            rowBase_[static_cast<std::size_t>(y)] = static_cast<std::ptrdiff_t>(total) - from;
            total += static_cast<std::size_t>(to - from);
        }
    }
    outer_.assign(total, 0);
    middle_.assign(total, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::ptrdiff_t base = rowBase_[static_cast<std::size_t>(y)];
        eachOpaqueRun(y, [&](std::int32_t x, std::int32_t n, const std::uint8_t* indices) {
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint8_t* entry = table_.data() + 4 * std::size_t{indices[i]};
                const auto at = static_cast<std::size_t>(base + x + i);
                outer_[at] = entry[0] * opacity_ | (entry[2] * opacity_) << 16;
                middle_[at] = static_cast<std::uint16_t>(entry[1] * opacity_);
            }
        });
    }
    built_ = true;
}

std::size_t ZarReadyPixels::memorySize() const {
    return sizeof(*this) + rowBase_.capacity() * sizeof(std::ptrdiff_t) + outer_.capacity() * sizeof(std::uint32_t) +
           middle_.capacity() * sizeof(std::uint16_t);
}
