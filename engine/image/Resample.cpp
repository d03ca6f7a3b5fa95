// Filtered resizing of 32-bit images: two separable passes (rows, then
// columns) with 16.16 fixed-point weights from a registered filter kernel.

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/image/Filter.h"
#include "engine/image/Image32.h"

namespace {

constexpr std::int32_t kUnitWeight = 65536;
// Weights are kept within 256 times the unit: a kernel whose weights nearly
// cancel (sum close to 0) would otherwise overflow the integer conversion and
// the accumulators. Sound kernels never come near this.
constexpr float kMaxWeight = 16777216.0f;

/// The taps of one output pixel: source positions first.. and their weights.
struct Taps {
    std::int32_t first = 0;
    std::vector<std::int32_t> weights;
};

/// Clamps a float position into 0..last; NaN gives 0.
std::int32_t clampIndex(float v, std::int32_t last) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(last)) return last;
    return static_cast<std::int32_t>(v);
}

std::int32_t toWeight(float w) {
    if (!(w == w)) return 0;
    if (w > kMaxWeight) w = kMaxWeight;
    if (w < -kMaxWeight) w = -kMaxWeight;
    return static_cast<std::int32_t>(w);
}

/// How the output pixels of one axis sample the source along it.
class AxisSampling {
public:
    AxisSampling(const Filter& filter, std::int32_t sourceSize, std::int32_t destinationSize, float blurFactor)
        : filter_(filter), last_(sourceSize - 1) {
        scale_ = static_cast<float>(sourceSize) / static_cast<float>(destinationSize);
        const float blur = blurFactor * filter.scale;
        support_ = scale_ * filter.support * blur;
        step_ = (static_cast<float>(destinationSize) / static_cast<float>(sourceSize)) / blur;
    }

    void tapsFor(std::int32_t i, Taps& taps) const {
        const float c = (static_cast<float>(i) + 0.5f) * scale_;
        taps.weights.clear();
        // Written so that a NaN support (from a NaN blur factor) takes the single tap.
        if (support_ >= 0.00001f) {
            const std::int32_t first = clampIndex(std::floor(c - support_), last_);
            const std::int32_t last = clampIndex(std::ceil(c + support_), last_);
            std::vector<float> w;
            w.reserve(static_cast<std::size_t>(last - first) + 1);
            float sum = 0.0f;
            for (std::int32_t j = first; j <= last; ++j) {
                const float jf = static_cast<float>(j);
                const float v = filter_.evaluate((jf + 0.25f - c) * step_) + filter_.evaluate((jf + 0.75f - c) * step_);
                w.push_back(v);
                sum += v;
            }
            // A sum of 0, or none at all (NaN, infinite), leaves nothing to normalise by.
            if (sum != 0.0f && std::isfinite(sum)) {
                const float norm = static_cast<float>(kUnitWeight) / sum;
                taps.first = first;
                for (float v : w) taps.weights.push_back(toWeight(v * norm));
                return;
            }
        }
        taps.first = clampIndex(c, last_);
        taps.weights.push_back(kUnitWeight);
    }

private:
    const Filter& filter_;
    std::int32_t last_;
    float scale_ = 1.0f;
    float support_ = 0.0f;
    float step_ = 1.0f;
};

std::uint8_t toChannel(std::int64_t accumulator) {
    const std::int64_t v = accumulator >> 16;  // arithmetic: negative sums clamp to 0 below
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(v);
}

/// Applies the taps to count pixels of 4 bytes: the tap t of output pixel n
/// is read at in + (first + t) * tapStride + n * pixelStride.
void applyTaps(const Taps& taps, const std::uint8_t* in, std::ptrdiff_t tapStride, std::ptrdiff_t pixelStride,
               std::int32_t count, std::uint8_t* out, std::ptrdiff_t outStride) {
    const std::uint8_t* base = in + static_cast<std::ptrdiff_t>(taps.first) * tapStride;
    for (std::int32_t n = 0; n < count; ++n) {
        std::int64_t acc[4] = {0, 0, 0, 0};
        const std::uint8_t* p = base + static_cast<std::ptrdiff_t>(n) * pixelStride;
        for (std::int32_t w : taps.weights) {
            for (int ch = 0; ch < 4; ++ch) acc[ch] += std::int64_t{w} * p[ch];
            p += tapStride;
        }
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(n) * outStride;
        for (int ch = 0; ch < 4; ++ch) o[ch] = toChannel(acc[ch]);
    }
}

}  // namespace

bool Image32::resample(Image32& destination, const String& filterName, float blurFactor) {
    if (width_ == 0 || height_ == 0 || destination.width() == 0 || destination.height() == 0) return false;
    const Filter* filter = Filter::find(filterName);
    if (filter == nullptr) return false;

    const std::size_t workWidth = static_cast<std::size_t>(destination.width());
    const std::size_t workPitch = workWidth * 4;
    std::size_t workBytes = 0;
    if (__builtin_mul_overflow(workPitch, static_cast<std::size_t>(height_), &workBytes) ||
        workBytes > kMaxPixelBytes) {
        return false;
    }
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[workBytes]);
    if (!work) return false;

    ImageLock sourceLock(*this);
    if (!sourceLock || pixels() == nullptr) return false;
    ImageLock destinationLock(destination);
    if (!destinationLock || destination.pixels() == nullptr) return false;

    Taps taps;
    // Rows: each destination column from its source columns, for every source row.
    const AxisSampling horizontal(*filter, width_, destination.width(), blurFactor);
    for (std::int32_t i = 0; i < destination.width(); ++i) {
        horizontal.tapsFor(i, taps);
        applyTaps(taps, pixels(), 4, pitch_, height_, work.get() + static_cast<std::size_t>(i) * 4,
                  static_cast<std::ptrdiff_t>(workPitch));
    }

    // Columns: each destination row from the work rows, for every column.
    const AxisSampling vertical(*filter, height_, destination.height(), blurFactor);
    for (std::int32_t i = 0; i < destination.height(); ++i) {
        vertical.tapsFor(i, taps);
        applyTaps(taps, work.get(), static_cast<std::ptrdiff_t>(workPitch), 4, destination.width(), destination.row(i),
                  4);
    }
    return true;
}
