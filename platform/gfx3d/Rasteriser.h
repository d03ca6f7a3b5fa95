#pragma once
// The software rasteriser behind the 3D device: one snapshot of the device
// state per draw call, and triangles, lines and points drawn through it.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/Gfx.h"

namespace platform::gfx3d::raster {

/// Sub-pixel bits of screen positions and the barycentric weights' fraction bits.
inline constexpr int kSubPixelBits = 4;
inline constexpr int kWeightBits = 20;
/// 1 in the weights' fixed point.
inline constexpr std::int64_t kWeightOne = std::int64_t{1} << kWeightBits;
/// Vertices farther than this from the origin (in pixels) are not drawn.
inline constexpr double kMaxCoordinate = 16384.0;
/// Texture coordinates are limited to this magnitude.
inline constexpr double kMaxTexCoord = 256.0;

/// A vertex in the rasteriser's integer form.
struct Vertex {
    std::int64_t x = 0, y = 0;                      // 1/16 pixel
    std::int64_t z = 0;                             // 24-bit depth
    std::int64_t colour[4] = {255, 255, 255, 255};  // a, r, g, b
    std::int64_t u[2] = {0, 0}, v[2] = {0, 0};      // 16.16
};

struct Texture {
    const std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0, width = 0, height = 0;
    gfx::PixelKind kind = gfx::PixelKind::Unknown;
    /// Names the pixels' content (gfx::Surface::contentStamp); 0 when unknown,
    /// which keeps the texture's samples out of the sample cache.
    std::uint64_t stamp = 0;
};

struct Stage {
    std::uint32_t colorOp = 1, colorArg1 = 2, colorArg2 = 1, alphaOp = 1, alphaArg1 = 2, alphaArg2 = 1;
    std::uint32_t texCoordIndex = 0, addressU = 1, addressV = 1, magFilter = 1, minFilter = 1;
    bool hasTexture = false;
    Texture texture;
};

struct State {
    std::uint8_t* target = nullptr;
    std::int32_t targetPitch = 0;
    gfx::PixelKind targetKind = gfx::PixelKind::Unknown;
    std::uint8_t* depth = nullptr;
    std::int32_t depthPitch = 0;
    gfx::PixelKind depthKind = gfx::PixelKind::Unknown;
    gfx::Rect scissor;
    Stage stages[2];
    int activeStages = 0;
    bool zEnable = false, zWrite = false;
    std::uint32_t zFunc = 4;
    bool alphaTest = false;
    std::uint32_t alphaFunc = 8, alphaRef = 0;
    bool blend = false;
    std::uint32_t srcBlend = 2, destBlend = 1;
    bool flat = false;
    std::uint32_t cullMode = 1;
    bool lastPixel = true;
    std::uint32_t textureFactor = 0;
};

/// Triangles are filled without a division per pixel unless switched off;
/// tests compare both fills.
void setFastFill(bool on);
bool fastFillEnabled();
/// The fast fill's vector span loop for the usual textured draw (on unless
/// switched off); tests compare it with the per-pixel fast fill too.
void setSpanFill(bool on);
/// The span loop eight pixels at a time where the processor has AVX2 (on
/// unless switched off); tests compare it with the one-pixel loop.
void setWideFill(bool on);
bool wideFillAvailable();
/// The same loop sixteen pixels at a time where the processor has AVX-512
/// (on unless switched off; off leaves the eight-pixel loop).
void setWidestFill(bool on);
bool widestFillAvailable();

/// Small triangles of one depth drawn again with the same shape, texture
/// and filter (a map's tiles) take their texture samples from a cache where
/// the eight-pixel loop runs (on unless switched off); a shape's samples are
/// taken at its second draw.
void setSampleCache(bool on);
/// Forgets every kept sample and every shape seen.
void clearSampleCache();

/// 24-bit depth from a float depth (clamped to 0..1). Inline: the device
/// converts every vertex it draws.
inline std::int64_t depthFromFloat(float z) {
    const double clamped = z >= 0.0f ? (static_cast<double>(z) < 1.0 ? static_cast<double>(z) : 1.0) : 0.0;
    // At least 0.5: truncation is the floor, without a library call per vertex.
    return static_cast<std::int64_t>(clamped * 16777215.0 + 0.5);
}

/// odd: the triangle is an odd member of a strip (its winding is reversed).
void drawTriangle(const State& state, const Vertex& a, const Vertex& b, const Vertex& c, bool odd);
/// One triangle of a primitive as drawTriangle takes it.
struct TriangleCorners {
    const Vertex *a, *b, *c;
    bool odd;
};
/// Draws the triangles in order: the same bytes as drawTriangle on each.
/// A strip's or fan's few triangles of one colour and depth may be kept
/// and filled as one shape (see setSampleCache).
void drawTriangles(const State& state, const TriangleCorners* triangles, std::size_t count);
void drawLine(const State& state, const Vertex& a, const Vertex& b);
void drawPoint(const State& state, const Vertex& a);

/// Fills a rectangle (already inside the target) of the colour target.
void clearColour(const State& state, const gfx::Rect& rect, std::uint32_t argb);
/// A 24-bit depth as a depth buffer of the kind holds it: Z16 keeps its top 16 bits.
inline std::int64_t storedDepth(gfx::PixelKind kind, std::int64_t depth) {
    return kind == gfx::PixelKind::Z16 ? depth >> 8 : depth;
}

}  // namespace platform::gfx3d::raster
