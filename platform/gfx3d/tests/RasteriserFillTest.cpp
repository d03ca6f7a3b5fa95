// The division-free triangle fill against the reference fill: random
// triangles, device states, textures and targets must leave the same colour
// and depth bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx3d/Gfx3d.h"
#include "platform/gfx3d/Rasteriser.h"

namespace raster = platform::gfx3d::raster;
namespace g3 = platform::gfx3d;
using platform::gfx::PixelKind;

namespace {

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint32_t>(high - low + 1));
    }

private:
    std::uint32_t state_;
};

constexpr std::int32_t kSide = 48;

const PixelKind kColourKinds[] = {PixelKind::Xrgb8888, PixelKind::Argb8888, PixelKind::Rgb565,
                                  PixelKind::Rgb555,   PixelKind::Argb1555, PixelKind::Argb4444};

std::uint32_t pick(Random& r, std::initializer_list<std::uint32_t> values) {
    return values.begin()[r.below(static_cast<std::uint32_t>(values.size()))];
}

/// Texture memory kept alive for the draw.
struct TextureBytes {
    std::vector<std::uint8_t> bytes;
};

void randomTexture(Random& r, raster::Stage& stage, TextureBytes& memory) {
    // Mostly 32-bit textures (the common case), now and then another kind.
    stage.texture.kind =
        r.below(3) != 0 ? (r.below(2) == 0 ? PixelKind::Argb8888 : PixelKind::Xrgb8888) : kColourKinds[r.below(6)];
    stage.texture.width = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(40));
    stage.texture.height = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(40));
    const std::int32_t bytes = platform::gfx::bytesPerPixel(stage.texture.kind);
    stage.texture.pitch = stage.texture.width * bytes + static_cast<std::int32_t>(r.below(3)) * 4;
    memory.bytes.resize(static_cast<std::size_t>(stage.texture.pitch) * static_cast<std::size_t>(stage.texture.height));
    for (std::uint8_t& b : memory.bytes) b = static_cast<std::uint8_t>(r.next());
    stage.texture.pixels = memory.bytes.data();
    stage.hasTexture = true;
}

std::uint32_t randomArgument(Random& r) {
    return pick(r, {g3::kTaDiffuse, g3::kTaCurrent, g3::kTaTexture, g3::kTaTFactor}) |
           (r.below(4) == 0 ? g3::kTaComplement : 0) | (r.below(4) == 0 ? g3::kTaAlphaReplicate : 0);
}

std::uint32_t randomOp(Random& r) {
    return pick(r, {g3::kTopSelectArg1, g3::kTopSelectArg2, g3::kTopModulate, g3::kTopModulate, g3::kTopModulate2x,
                    g3::kTopModulate4x, g3::kTopAdd, g3::kTopAddSigned, g3::kTopSubtract});
}

raster::Vertex randomVertex(Random& r, std::int64_t range) {
    raster::Vertex v;
    v.x = r.between(-8 * 16, range * 16);
    v.y = r.between(-8 * 16, range * 16);
    v.z = r.between(0, 0xFFFFFF);
    for (std::int64_t& c : v.colour) c = r.between(0, 255);
    for (int i = 0; i < 2; ++i) {
        // Texture coordinates in 16.16 around the texture, now and then far out.
        const std::int64_t reach = r.below(4) == 0 ? (std::int64_t{200} << 16) : (std::int64_t{3} << 16);
        v.u[i] = r.between(-reach, reach);
        v.v[i] = r.between(-reach, reach);
    }
    return v;
}

}  // namespace

TEST(RasteriserFillTest, fastFillMatchesTheReferenceOnRandomTrianglesStatesAndTextures) {
    Random r(9090);
    for (int round = 0; round < 1500; ++round) {
        raster::State s;
        s.targetKind = kColourKinds[r.below(6)];
        const std::int32_t bytes = platform::gfx::bytesPerPixel(s.targetKind);
        s.targetPitch = kSide * bytes;
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        s.depthKind = r.below(2) == 0 ? PixelKind::Z16 : PixelKind::Z24;
        s.depthPitch = kSide * platform::gfx::bytesPerPixel(s.depthKind);
        std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kSide);
        for (std::uint8_t& b : depthStart) b = static_cast<std::uint8_t>(r.next());
        s.scissor = {static_cast<std::int32_t>(r.below(8)), static_cast<std::int32_t>(r.below(8)),
                     kSide - static_cast<std::int32_t>(r.below(8)), kSide - static_cast<std::int32_t>(r.below(8))};

        TextureBytes textures[2];
        s.activeStages = 1 + static_cast<int>(r.below(2));
        for (int i = 0; i < s.activeStages; ++i) {
            raster::Stage& st = s.stages[i];
            st.colorOp = randomOp(r);
            st.alphaOp = r.below(6) == 0 ? g3::kTopDisable : randomOp(r);
            st.colorArg1 = randomArgument(r);
            st.colorArg2 = randomArgument(r);
            st.alphaArg1 = randomArgument(r);
            st.alphaArg2 = randomArgument(r);
            st.texCoordIndex = r.below(3);
            st.addressU = pick(r, {g3::kAddressWrap, g3::kAddressMirror, g3::kAddressClamp});
            st.addressV = pick(r, {g3::kAddressWrap, g3::kAddressMirror, g3::kAddressClamp});
            st.magFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
            st.minFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
            if (r.below(5) != 0) randomTexture(r, st, textures[i]);
        }
        if (r.below(3) == 0) {
            // The usual textured draw: texture times diffuse colour and alpha.
            s.activeStages = 1;
            raster::Stage& st = s.stages[0];
            st.colorOp = st.alphaOp = g3::kTopModulate;
            const bool textureFirst = r.below(2) == 0;
            st.colorArg1 = st.alphaArg1 = textureFirst ? g3::kTaTexture : g3::kTaDiffuse;
            st.colorArg2 = st.alphaArg2 = textureFirst ? g3::kTaDiffuse : g3::kTaTexture;
            if (!st.hasTexture) randomTexture(r, st, textures[0]);
        }
        s.zEnable = r.below(2) == 0;
        s.zWrite = r.below(2) == 0;
        s.zFunc = 1 + r.below(8);
        s.alphaTest = r.below(4) == 0;
        s.alphaFunc = 1 + r.below(8);
        s.alphaRef = r.below(256);
        s.blend = r.below(3) != 0;
        s.srcBlend = 1 + r.below(11);
        s.destBlend = 1 + r.below(11);
        s.flat = r.below(4) == 0;
        s.cullMode = pick(r, {g3::kCullNone, g3::kCullNone, g3::kCullCW, g3::kCullCCW});
        s.textureFactor = r.next() | (r.next() << 24);

        // Small and large triangles, thin ones, and some reaching out of the scissor.
        const std::int64_t range = r.below(3) == 0 ? 8 : kSide + 8;
        const raster::Vertex a = randomVertex(r, range), b = randomVertex(r, range), c = randomVertex(r, range);
        const bool odd = r.below(2) == 0;

        std::vector<std::uint8_t> plainColour = start, fastColour = start;
        std::vector<std::uint8_t> plainDepth = depthStart, fastDepth = depthStart;
        raster::setFastFill(false);
        s.target = plainColour.data();
        s.depth = plainDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        raster::setFastFill(true);
        s.target = fastColour.data();
        s.depth = fastDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        ASSERT_EQ(fastColour, plainColour) << "round " << round;
        ASSERT_EQ(fastDepth, plainDepth) << "round " << round;
    }
    raster::setFastFill(true);
}

TEST(RasteriserFillTest, spanFillMatchesTheReferenceOnTheUsualTexturedDraw) {
    // Texture × diffuse from a 32-bit texture into a 32-bit target, opaque or
    // blended by source alpha: the states the span loop takes.
    Random r(4242);
    for (int round = 0; round < 1500; ++round) {
        raster::State s;
        s.targetKind = r.below(2) == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
        s.targetPitch = kSide * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        s.depthKind = r.below(2) == 0 ? PixelKind::Z16 : PixelKind::Z24;
        s.depthPitch = kSide * platform::gfx::bytesPerPixel(s.depthKind);
        std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kSide);
        for (std::uint8_t& b : depthStart) b = static_cast<std::uint8_t>(r.next());
        s.scissor = {static_cast<std::int32_t>(r.below(8)), static_cast<std::int32_t>(r.below(8)),
                     kSide - static_cast<std::int32_t>(r.below(8)), kSide - static_cast<std::int32_t>(r.below(8))};

        TextureBytes texture;
        s.activeStages = 1;
        raster::Stage& st = s.stages[0];
        randomTexture(r, st, texture);
        if (r.below(4) != 0) {
            st.texture.kind = PixelKind::Argb8888;
            st.texture.pitch = st.texture.width * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
            texture.bytes.resize(static_cast<std::size_t>(st.texture.pitch) * static_cast<std::size_t>(st.texture.height));
            for (std::uint8_t& b : texture.bytes) b = static_cast<std::uint8_t>(r.next());
            st.texture.pixels = texture.bytes.data();
        }
        st.colorOp = st.alphaOp = g3::kTopModulate;
        const bool textureFirst = r.below(2) == 0;
        st.colorArg1 = st.alphaArg1 = textureFirst ? g3::kTaTexture : g3::kTaDiffuse;
        st.colorArg2 = st.alphaArg2 = textureFirst ? g3::kTaDiffuse : g3::kTaTexture;
        st.texCoordIndex = r.below(3);
        st.addressU = pick(r, {g3::kAddressWrap, g3::kAddressWrap, g3::kAddressMirror, g3::kAddressClamp});
        st.addressV = pick(r, {g3::kAddressWrap, g3::kAddressWrap, g3::kAddressMirror, g3::kAddressClamp});
        st.magFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
        st.minFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
        s.zEnable = r.below(3) == 0;
        s.zWrite = r.below(2) == 0;
        s.zFunc = 1 + r.below(8);
        s.alphaTest = r.below(2) == 0;
        s.alphaFunc = 1 + r.below(8);
        s.alphaRef = r.below(256);
        s.blend = r.below(4) != 0;
        s.srcBlend = r.below(6) != 0 ? g3::kBlendSrcAlpha : 1 + r.below(11);
        s.destBlend = r.below(6) != 0 ? g3::kBlendInvSrcAlpha : 1 + r.below(11);
        s.flat = r.below(4) == 0;
        s.cullMode = g3::kCullNone;

        const std::int64_t range = r.below(3) == 0 ? 8 : kSide + 8;
        const raster::Vertex a = randomVertex(r, range), b = randomVertex(r, range), c = randomVertex(r, range);
        const bool odd = r.below(2) == 0;

        std::vector<std::uint8_t> plainColour = start, fastColour = start, spanColour = start;
        std::vector<std::uint8_t> plainDepth = depthStart, fastDepth = depthStart, spanDepth = depthStart;
        raster::setFastFill(false);
        s.target = plainColour.data();
        s.depth = plainDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        raster::setFastFill(true);
        raster::setSpanFill(false);
        s.target = fastColour.data();
        s.depth = fastDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        raster::setSpanFill(true);
        s.target = spanColour.data();
        s.depth = spanDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        ASSERT_EQ(fastColour, plainColour) << "round " << round;
        ASSERT_EQ(fastDepth, plainDepth) << "round " << round;
        ASSERT_EQ(spanColour, plainColour) << "round " << round;
        ASSERT_EQ(spanDepth, plainDepth) << "round " << round;
    }
    raster::setFastFill(true);
    raster::setSpanFill(true);
}

TEST(RasteriserFillTest, wideFillMatchesTheReferenceAndTheOnePixelLoop) {
    // The usual textured draw again, with the states the eight- and
    // sixteen-pixel loops take most of the time (32-bit texture, Z24, clamped
    // or wrapped) and now and then one they leave to the one-pixel loop.
    if (!raster::wideFillAvailable()) GTEST_SKIP() << "no AVX2";
    struct Loop {
        const char* name;
        bool wide, widest;
    };
    std::vector<Loop> loops = {{"one pixel", false, false}, {"eight pixels", true, false}};
    if (raster::widestFillAvailable()) loops.push_back({"sixteen pixels", true, true});
    Random r(5151);
    for (int round = 0; round < 3000; ++round) {
        raster::State s;
        s.targetKind = r.below(2) == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
        s.targetPitch = kSide * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        s.depthKind = r.below(6) == 0 ? PixelKind::Z16 : PixelKind::Z24;
        s.depthPitch = kSide * platform::gfx::bytesPerPixel(s.depthKind);
        std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kSide);
        for (std::uint8_t& b : depthStart) b = static_cast<std::uint8_t>(r.next());
        s.scissor = {static_cast<std::int32_t>(r.below(8)), static_cast<std::int32_t>(r.below(8)),
                     kSide - static_cast<std::int32_t>(r.below(8)), kSide - static_cast<std::int32_t>(r.below(8))};

        TextureBytes texture;
        s.activeStages = 1;
        raster::Stage& st = s.stages[0];
        st.hasTexture = true;
        st.texture.kind = PixelKind::Argb8888;
        st.texture.width = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(8) : 1 + r.below(70));
        st.texture.height = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(8) : 1 + r.below(70));
        st.texture.pitch = st.texture.width * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        texture.bytes.resize(static_cast<std::size_t>(st.texture.pitch) * static_cast<std::size_t>(st.texture.height));
        // Alphas of 0 and 255 as often as the rest: the tests and the blend's ends.
        for (std::size_t i = 0; i < texture.bytes.size(); ++i) {
            const std::uint32_t roll = r.next();
            texture.bytes[i] =
                static_cast<std::uint8_t>(i % 4 == 3 && roll % 3 != 0 ? (roll % 2 == 0 ? 0 : 255) : roll);
        }
        st.texture.pixels = texture.bytes.data();
        st.colorOp = st.alphaOp = g3::kTopModulate;
        const bool textureFirst = r.below(2) == 0;
        st.colorArg1 = st.alphaArg1 = textureFirst ? g3::kTaTexture : g3::kTaDiffuse;
        st.colorArg2 = st.alphaArg2 = textureFirst ? g3::kTaDiffuse : g3::kTaTexture;
        st.texCoordIndex = r.below(3);
        st.addressU = pick(r, {g3::kAddressWrap, g3::kAddressClamp, g3::kAddressClamp, g3::kAddressMirror});
        st.addressV = pick(r, {g3::kAddressWrap, g3::kAddressClamp, g3::kAddressClamp, g3::kAddressMirror});
        st.magFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear, g3::kFilterLinear});
        st.minFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
        s.zEnable = r.below(2) == 0;
        s.zWrite = r.below(2) == 0;
        s.zFunc = r.below(10) == 0 ? 0 : 1 + r.below(8);
        s.alphaTest = r.below(2) == 0;
        s.alphaFunc = r.below(10) == 0 ? 9 : 1 + r.below(8);
        s.alphaRef = r.below(8) == 0 ? 300 : r.below(256);
        s.blend = r.below(4) != 0;
        s.srcBlend = g3::kBlendSrcAlpha;
        s.destBlend = g3::kBlendInvSrcAlpha;
        s.flat = r.below(4) == 0;
        s.cullMode = g3::kCullNone;

        const std::int64_t range = r.below(4) == 0 ? 8 : kSide + 8;
        raster::Vertex v[3] = {randomVertex(r, range), randomVertex(r, range), randomVertex(r, range)};
        if (r.below(2) == 0) {
            // Coordinates near a texel per pixel, as a map tile has them.
            for (raster::Vertex& p : v) {
                p.u[0] = p.u[1] = (p.x << 12) / std::max(st.texture.width, 1) + r.between(-4096, 4096);
                p.v[0] = p.v[1] = (p.y << 12) / std::max(st.texture.height, 1) + r.between(-4096, 4096);
            }
        }
        const bool odd = r.below(2) == 0;

        std::vector<std::uint8_t> plainColour = start, plainDepth = depthStart;
        raster::setFastFill(false);
        s.target = plainColour.data();
        s.depth = plainDepth.data();
        raster::drawTriangle(s, v[0], v[1], v[2], odd);
        raster::setFastFill(true);
        // The one-pixel loop, eight pixels at a time, sixteen where the processor can.
        for (const Loop& loop : loops) {
            raster::setWideFill(loop.wide);
            raster::setWidestFill(loop.widest);
            std::vector<std::uint8_t> colour = start, depth = depthStart;
            s.target = colour.data();
            s.depth = depth.data();
            raster::drawTriangle(s, v[0], v[1], v[2], odd);
            ASSERT_EQ(colour, plainColour) << loop.name << " round " << round;
            ASSERT_EQ(depth, plainDepth) << loop.name << " round " << round;
        }
    }
    raster::setWideFill(true);
    raster::setWidestFill(true);
}
