// Presenting a back buffer to the window's 32-bit format, and filling
// textured, blended triangles with the software rasteriser, each against
// memcpy of the same target bytes. The reference runs first; the others
// report ratio_to_memcpy (time per iteration over the reference's) and
// pixels per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchRatio.h"
#include "platform/gfx3d/Gfx3d.h"

namespace {

namespace gfx = platform::gfx;
namespace g3 = platform::gfx3d;

// 640 x 480 is 307,200 pixels, so the reference copies 1,228,800 bytes. The 565 fill writes only
// two bytes a pixel, yet its ratio is still taken against that 32-bit copy.
constexpr std::int32_t kWidth = 640, kHeight = 480;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;
constexpr char kReference[] = "memcpy";

using benchratio::PairTimer;

// The pixel rate counts the screen once per iteration, so a benchmark that reports here has to
// cover exactly kPixels in each pass of its loop.
void report(benchmark::State& state, const PairTimer& timer) {
    benchratio::reportRatio(state, kReference, "ratio_to_memcpy", timer);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// A linear congruential generator with a fixed seed, so equal sizes get equal bytes in every run.
// It keeps the top byte because the low bits of such a generator repeat after short cycles; the
// unsigned overflow is its modulus.
std::vector<std::uint8_t> noise(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : data) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return data;
}

void BM_MemcpyReference(benchmark::State& state) {
    // The window's bytes: one 32-bit screen.
    benchratio::recordReference(kReference,
                                benchratio::timeMemcpy(state, noise(static_cast<std::size_t>(kPixels) * 4)));
}

void presentFrom(benchmark::State& state, gfx::PixelKind from) {
    const std::vector<std::uint8_t> source = noise(static_cast<std::size_t>(kPixels) * gfx::bytesPerPixel(from));
    std::vector<std::uint8_t> window(static_cast<std::size_t>(kPixels) * 4);
    // Bytes per source row: 1,280 for 565 and 2,560 for a 32-bit source. The window's rows are
    // 2,560 in both cases.
    const std::int32_t inPitch = kWidth * gfx::bytesPerPixel(from);
    const PairTimer timer;
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            gfx::convertRow(from, source.data() + y * inPitch, gfx::PixelKind::Xrgb8888, window.data() + y * kWidth * 4,
                            kWidth);
        }
        // Nothing reads the window afterwards, so these two calls keep the compiler from dropping
        // the row writes.
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    report(state, timer);
}

void BM_Present565ToXrgb8888(benchmark::State& state) { presentFrom(state, gfx::PixelKind::Rgb565); }
void BM_Present8888ToXrgb8888(benchmark::State& state) { presentFrom(state, gfx::PixelKind::Xrgb8888); }

// Field order must follow the vertex format flags given to drawPrimitive: position with rhw, then
// diffuse colour, then one texture pair.
struct Vertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

/// Fills the whole target with two textured, alpha-blended, linearly filtered triangles per iteration.
void fillTriangles(benchmark::State& state, const gfx::PixelFormat& targetFormat) {
    gfx::resetForTests();
    std::shared_ptr<gfx::DirectDraw> dd;
    std::shared_ptr<g3::Direct3D> d3d;
    std::shared_ptr<g3::Device> device;
    gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw7, dd);
    // DirectDraw wants the cooperative level set before any surface is created.
    dd->setCooperativeLevel(0, gfx::kCoopNormal);
    g3::queryDirect3D(dd, d3d);
    gfx::SurfaceDesc d;
    d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
    d.width = kWidth;
    d.height = kHeight;
    d.pixelFormat = targetFormat;
    d.caps = gfx::kCaps3DDevice | gfx::kCapsSystemMemory;
    std::shared_ptr<gfx::Surface> target, texture;
    dd->createSurface(d, target);
    // The descriptor is reused: its flags still hold, while size, format and caps change, so the
    // target has to be created before this point.
    d.width = d.height = 256;
    d.pixelFormat = gfx::PixelFormat::argb8888();
    d.caps = gfx::kCapsTexture | gfx::kCapsSystemMemory;
    dd->createSurface(d, texture);
    gfx::LockedArea area;
    texture->lock(nullptr, 0, area);
    const std::vector<std::uint8_t> texels = noise(256 * 256 * 4);
    std::memcpy(area.bits, texels.data(), texels.size());
    texture->unlock();
    d3d->createDevice(g3::rasteriserGuid(), target, device);
    device->setRenderState(g3::kRsCullMode, g3::kCullNone);
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    // Source alpha against its inverse makes every pixel read the target as well as write it.
    device->setRenderState(g3::kRsSrcBlend, g3::kBlendSrcAlpha);
    device->setRenderState(g3::kRsDestBlend, g3::kBlendInvSrcAlpha);
    device->setTexture(0, texture);
    device->setTextureStageState(0, g3::kTssMagFilter, g3::kFilterLinear);
    device->setTextureStageState(0, g3::kTssMinFilter, g3::kFilterLinear);
    device->setTextureStageState(0, g3::kTssColorOp, g3::kTopModulate);
    device->setTextureStageState(0, g3::kTssColorArg2, g3::kTaDiffuse);
    // Pixel centres lie on whole coordinates, so edges at -0.5 and 639.5 take in columns 0 to 639
    // exactly. The texture repeats 2.5 times across, 2.5 x 256 = 640 texels, and 1.875 x 256 = 480
    // down: one texel per pixel.
    const float w = kWidth - 0.5f, h = kHeight - 0.5f;
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 2, 0xC0FFFFFF, 0, 0},
                            {w, -0.5f, 0.5f, 2, 0xC0FF8080, 2.5f, 0},
                            {-0.5f, h, 0.5f, 2, 0xC08080FF, 0, 1.875f},
                            {w, h, 0.5f, 2, 0xC080FF80, 2.5f, 1.875f}};
    device->beginScene();
    const PairTimer timer;
    for (auto _ : state) {
        // Four strip vertices make two triangles sharing the diagonal. The target is not cleared,
        // so each pass blends over the last.
        device->drawPrimitive(g3::kTriangleStrip, g3::kFvfXyzRhw | g3::kFvfDiffuse | g3::kFvfTex1, quad, 4, 0);
        benchmark::ClobberMemory();
    }
    report(state, timer);
    device->endScene();
}

void BM_TexturedBlendedFill32(benchmark::State& state) { fillTriangles(state, gfx::PixelFormat::xrgb8888()); }
void BM_TexturedBlendedFill565(benchmark::State& state) { fillTriangles(state, gfx::PixelFormat::rgb565()); }

}  // namespace

// Registration order is run order, and the ratios need the reference's time recorded first.
BENCHMARK(BM_MemcpyReference);
BENCHMARK(BM_Present565ToXrgb8888);
BENCHMARK(BM_Present8888ToXrgb8888);
BENCHMARK(BM_TexturedBlendedFill32);
BENCHMARK(BM_TexturedBlendedFill565);
