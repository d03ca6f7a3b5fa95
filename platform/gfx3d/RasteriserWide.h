#pragma once
// The span loop for the usual textured draw eight pixels at a time, on
// machines with AVX2: the same bytes as the one-pixel span loop.

#include <cstdint>

namespace platform::gfx3d::raster::wide {

/// An edge function over the bounding box: its value at the first pixel and its steps.
struct EdgeTerms {
    std::int64_t stepX, stepY, atStart;
    bool topLeft;
};

/// An attribute over the triangle: (base + d1 × k1 + d2 × k2) >> weight bits.
struct PlaneTerms {
    std::int64_t base;
    std::int32_t d1, d2;
};

/// Where a fill writes and the tests and blend on the way.
struct FillOutput {
    std::uint8_t* target = nullptr;
    std::int32_t targetPitch = 0;
    /// Argb8888 keeps the blended alpha; Xrgb8888 reads it as opaque and stores 0.
    bool targetAlpha = false;
    /// A Z24 buffer, or null without the depth test.
    std::uint8_t* depth = nullptr;
    std::int32_t depthPitch = 0;
    bool zWrite = false;
    std::uint32_t zFunc = 0;
    /// Comparison function of the alpha test (kCmpAlways when off).
    std::uint32_t alphaFunc = 0, alphaRef = 0;
    bool blend = false;
};

/// Everything one triangle's fill reads, checked by the caller to fit the
/// loop's 32-bit lanes.
struct Fill : FillOutput {
    /// A 32-bit ARGB texture; its pitch counted in texels.
    const std::uint8_t* texels = nullptr;
    std::int32_t texelPitch = 0, width = 0, height = 0;
    /// Clamped, else wrapped along the axis.
    bool wrapU = false, wrapV = false;
    bool linear = false;
    std::int64_t area2 = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    EdgeTerms e12{}, e20{}, e01{};
    /// b, g, r, a, u, v, z.
    PlaneTerms planes[7]{};
};

/// A triangle of one depth whose texture samples were taken before (see
/// the rasteriser's sample cache): each row's covered run and its samples,
/// in the order of the pixels, and for a colour that varies, each pixel's
/// weights.
struct SampledFill : FillOutput {
    /// The triangle's one depth.
    std::uint32_t z = 0;
    /// The diffuse colour, argb, when it is one over the triangle.
    std::uint32_t diffuse = 0;
    /// Else its b, g, r, a planes (fitting 32-bit lanes) and the weights
    /// k1, k2 of every sample.
    bool shaded = false;
    /// Set and read only when shaded: a fill is described at every draw.
    PlaneTerms colour[4];
    const std::int32_t *k1 = nullptr, *k2 = nullptr;
    /// The pixels to draw (inside the target) and the samples' origin.
    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, originX = 0, originY = 0;
    /// Three numbers per row from the origin: the run's first and last
    /// column from the origin (last < first: none) and where its samples start.
    const std::int32_t* rows = nullptr;
    /// argb samples.
    const std::uint32_t* samples = nullptr;
};

/// The processor runs the loop.
bool available();
/// It also runs the loop sixteen pixels at a time (AVX-512), which fill()
/// takes unless switched off.
bool widestAvailable();
void setWidest(bool on);
void fill(const Fill& f);
/// Draws a triangle from its samples, sixteen pixels at a time where fill() would.
void fillSampled(const SampledFill& f);

}  // namespace platform::gfx3d::raster::wide
