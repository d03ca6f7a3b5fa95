// The division-free triangle fill against the reference fill: random
// triangles, device states, textures and targets must leave the same colour
// and depth bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx3d/Gfx3d.h"
#include "platform/gfx3d/Rasteriser.h"

namespace raster = platform::gfx3d::raster;
namespace g3 = platform::gfx3d;
using platform::gfx::PixelKind;

namespace {

// Each drawing test builds a raster::State from seeded random values, hands the reference fill and
// the faster fills copies of the same starting bytes, and compares whole buffers, so a stray write
// outside the triangle or the scissor shows too. Switches such as setFastFill and setWideFill
// choose the fill and stay set between calls, so a test sets those it needs before drawing and
// turns them back on at its end. The State holds raw pointers, so the byte vectors must outlive
// the draw. The last two tests check colour clears and the float-to-depth conversion against plain
// formulas.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    // A linear congruential step modulo 2^32, where unsigned wrap-around is well defined. The low
    // bits of such a generator repeat in short cycles, so the lowest eight are dropped and the
    // result is 24 bits wide, 0 to 16777215.
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // n must not be zero. Since next() has 24 bits, n = 16777216 still reaches every value below
    // it, but a larger n would not reach its upper values.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    // Both ends are included: between(-8, 8) takes next() % 17 and adds it to -8. The span high -
    // low + 1 must fit 32 bits and not be zero, and the result lies at most 16777215 above low,
    // which just covers the depth range 0 to 0xFFFFFF.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint32_t>(high - low + 1));
    }

private:
    std::uint32_t state_;
};

// Width and height in pixels of the square target and depth buffer used by most tests. The scissor
// edges and the vertex ranges are derived from it.
constexpr std::int32_t kSide = 48;

// Indexed with r.below(6) in several places, so that bound has to follow the number of entries
// here.
const PixelKind kColourKinds[] = {PixelKind::Xrgb8888, PixelKind::Argb8888, PixelKind::Rgb565,
                                  PixelKind::Rgb555,   PixelKind::Argb1555, PixelKind::Argb4444};

// Picks one entry with equal chance; repeating a value in the list raises its share, so {none,
// none, cw, ccw} gives none half the time. The list must not be empty, as below() would divide by
// zero.
std::uint32_t pick(Random& r, std::initializer_list<std::uint32_t> values) {
    return values.begin()[r.below(static_cast<std::uint32_t>(values.size()))];
}

/// Texture memory kept alive for the draw.
struct TextureBytes {
    // Stage::texture.pixels points into this vector, so any resize has to be followed by setting
    // that pointer again.
    std::vector<std::uint8_t> bytes;
};

// Fills in the stage's texture description and the bytes behind it. The caller keeps memory alive
// for as long as the stage is drawn from.
void randomTexture(Random& r, raster::Stage& stage, TextureBytes& memory) {
    // Mostly 32-bit textures (the common case), now and then another kind.
    stage.texture.kind =
        r.below(3) != 0 ? (r.below(2) == 0 ? PixelKind::Argb8888 : PixelKind::Xrgb8888) : kColourKinds[r.below(6)];
    // Half the sizes are powers of two from 1 to 64, the rest anything from 1 to 40, so that
    // wrapping and mirroring are tried on both sorts of size, down to a single texel.
    stage.texture.width = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(40));
    stage.texture.height = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(40));
    const std::int32_t bytes = platform::gfx::bytesPerPixel(stage.texture.kind);
    // Rows get 0, 4 or 8 spare bytes, so a fill that steps by the width instead of the pitch reads
    // the wrong texels.
    stage.texture.pitch = stage.texture.width * bytes + static_cast<std::int32_t>(r.below(3)) * 4;
    memory.bytes.resize(static_cast<std::size_t>(stage.texture.pitch) * static_cast<std::size_t>(stage.texture.height));
    for (std::uint8_t& b : memory.bytes) b = static_cast<std::uint8_t>(r.next());
    // Taken only after the resize above, which may move the storage.
    stage.texture.pixels = memory.bytes.data();
    stage.hasTexture = true;
}

// One source with optional modifier flags or-ed on, each present a quarter of the time. The source
// may be the texture even when the stage ends up without one.
std::uint32_t randomArgument(Random& r) {
    return pick(r, {g3::kTaDiffuse, g3::kTaCurrent, g3::kTaTexture, g3::kTaTFactor}) |
           (r.below(4) == 0 ? g3::kTaComplement : 0) | (r.below(4) == 0 ? g3::kTaAlphaReplicate : 0);
}

// Modulate is listed twice and so comes up in two of nine draws. Disable is not among the results;
// the first test mixes it in for alpha only.
std::uint32_t randomOp(Random& r) {
    return pick(r, {g3::kTopSelectArg1, g3::kTopSelectArg2, g3::kTopModulate, g3::kTopModulate, g3::kTopModulate2x,
                    g3::kTopModulate4x, g3::kTopAdd, g3::kTopAddSigned, g3::kTopSubtract});
}

// Positions are in 1/16 pixel, from 8 pixels left of or above the target up to range pixels. A
// range of 8 therefore keeps the corners within 8 pixels of the origin, and kSide + 8 lets them
// pass the far edges.
raster::Vertex randomVertex(Random& r, std::int64_t range) {
    raster::Vertex v;
    v.x = r.between(-8 * 16, range * 16);
    v.y = r.between(-8 * 16, range * 16);
    // Depth uses the full 24-bit scale for either depth kind, the same scale depthFromFloat()
    // returns.
    v.z = r.between(0, 0xFFFFFF);
    for (std::int64_t& c : v.colour) c = r.between(0, 255);
    for (int i = 0; i < 2; ++i) {
        // Texture coordinates in 16.16 around the texture, now and then far out.
        const std::int64_t reach = r.below(4) == 0 ? (std::int64_t{200} << 16) : (std::int64_t{3} << 16);
        // Both coordinate sets get values of their own, so a fill that reads the wrong set gives
        // different texels.
        v.u[i] = r.between(-reach, reach);
        v.v[i] = r.between(-reach, reach);
    }
    return v;
}

}  // namespace

// Covers the widest mix of states, most of them unusual ones. The same State serves both draws and
// only its target and depth pointers change in between.
TEST(RasteriserFillTest, fastFillMatchesTheReferenceOnRandomTrianglesStatesAndTextures) {
    Random r(9090);
    for (int round = 0; round < 1500; ++round) {
        raster::State s;
        s.targetKind = kColourKinds[r.below(6)];
        const std::int32_t bytes = platform::gfx::bytesPerPixel(s.targetKind);
        s.targetPitch = kSide * bytes;
        // The target starts with random bytes rather than zeros, so blending has varied
        // destinations and a pixel written by mistake is very likely to differ.
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        s.depthKind = r.below(2) == 0 ? PixelKind::Z16 : PixelKind::Z24;
        s.depthPitch = kSide * platform::gfx::bytesPerPixel(s.depthKind);
        std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kSide);
        // Random stored depths make the depth test pass at some pixels and fail at others within
        // one triangle.
        for (std::uint8_t& b : depthStart) b = static_cast<std::uint8_t>(r.next());
        // Left and top lie in 0 to 7, right and bottom in 41 to 48, so the scissor is never empty
        // and often cuts the triangle.
        s.scissor = {static_cast<std::int32_t>(r.below(8)), static_cast<std::int32_t>(r.below(8)),
                     kSide - static_cast<std::int32_t>(r.below(8)), kSide - static_cast<std::int32_t>(r.below(8))};

        TextureBytes textures[2];
        s.activeStages = 1 + static_cast<int>(r.below(2));
        for (int i = 0; i < s.activeStages; ++i) {
            raster::Stage& st = s.stages[i];
            st.colorOp = randomOp(r);
            // Alpha is disabled in one stage of six while the colour operation stays active, so
            // the two have to be handled apart.
            st.alphaOp = r.below(6) == 0 ? g3::kTopDisable : randomOp(r);
            st.colorArg1 = randomArgument(r);
            st.colorArg2 = randomArgument(r);
            st.alphaArg1 = randomArgument(r);
            st.alphaArg2 = randomArgument(r);
            // A vertex carries two coordinate sets, 0 and 1, so index 2 names neither of them; the
            // fills still have to agree on it.
            st.texCoordIndex = r.below(3);
            st.addressU = pick(r, {g3::kAddressWrap, g3::kAddressMirror, g3::kAddressClamp});
            st.addressV = pick(r, {g3::kAddressWrap, g3::kAddressMirror, g3::kAddressClamp});
            st.magFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
            st.minFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
            // One stage in five stays without a texture even though its arguments may name one,
            // and both fills must put the same value in its place.
            if (r.below(5) != 0) randomTexture(r, st, textures[i]);
        }
        // A third of the rounds overwrite the first stage, because independent draws of operations
        // and arguments would seldom produce this combination.
        if (r.below(3) == 0) {
            // The usual textured draw: texture times diffuse colour and alpha.
            s.activeStages = 1;
            raster::Stage& st = s.stages[0];
            st.colorOp = st.alphaOp = g3::kTopModulate;
            const bool textureFirst = r.below(2) == 0;
            // Plain assignment also clears the complement and alpha-replicate flags that
            // randomArgument() may have set.
            st.colorArg1 = st.alphaArg1 = textureFirst ? g3::kTaTexture : g3::kTaDiffuse;
            st.colorArg2 = st.alphaArg2 = textureFirst ? g3::kTaDiffuse : g3::kTaTexture;
            // A texture made in the loop above is kept; only a stage without one gets it here, in
            // the same storage slot.
            if (!st.hasTexture) randomTexture(r, st, textures[0]);
        }
        s.zEnable = r.below(2) == 0;
        s.zWrite = r.below(2) == 0;
        // Gives 1 to 8. Later tests also try 0 and 9, which lie outside this range.
        s.zFunc = 1 + r.below(8);
        s.alphaTest = r.below(4) == 0;
        s.alphaFunc = 1 + r.below(8);
        s.alphaRef = r.below(256);
        s.blend = r.below(3) != 0;
        s.srcBlend = 1 + r.below(11);
        s.destBlend = 1 + r.below(11);
        s.flat = r.below(4) == 0;
        s.cullMode = pick(r, {g3::kCullNone, g3::kCullNone, g3::kCullCW, g3::kCullCCW});
        // next() fills the lower 24 bits and the low byte of a second value fills the top one,
        // which next() alone leaves at zero.
        s.textureFactor = r.next() | (r.next() << 24);

        // Small and large triangles, thin ones, and some reaching out of the scissor.
        const std::int64_t range = r.below(3) == 0 ? 8 : kSide + 8;
        // The corners come in any order, so both windings occur, as do triangles with hardly any
        // area.
        const raster::Vertex a = randomVertex(r, range), b = randomVertex(r, range), c = randomVertex(r, range);
        // The flag marks every second triangle of a strip, whose winding is reversed; together
        // with the cull mode it decides whether the triangle is drawn at all.
        const bool odd = r.below(2) == 0;

        // Each fill starts from its own copy of the same bytes. Drawing both into one buffer would
        // blend the second result over the first.
        std::vector<std::uint8_t> plainColour = start, fastColour = start;
        std::vector<std::uint8_t> plainDepth = depthStart, fastDepth = depthStart;
        raster::setFastFill(false);
        s.target = plainColour.data();
        s.depth = plainDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        // Only the switch and the two buffer pointers differ from the draw above, so any
        // difference in the bytes comes from the fill.
        raster::setFastFill(true);
        s.target = fastColour.data();
        s.depth = fastDepth.data();
        raster::drawTriangle(s, a, b, c, odd);
        // A mismatch leaves the test at once, with the round number to find it by. Fast fill is
        // already back on at this point, so later tests are not affected.
        ASSERT_EQ(fastColour, plainColour) << "round " << round;
        ASSERT_EQ(fastDepth, plainDepth) << "round " << round;
    }
    raster::setFastFill(true);
}

// Runs three fills on each state: the reference, the fast fill with the span loop off, and the
// fast fill with it on. Each is compared with the reference, so a failure tells which of the two
// loops went wrong.
TEST(RasteriserFillTest, spanFillMatchesTheReferenceOnTheUsualTexturedDraw) {
    // Texture × diffuse from a 32-bit texture into a 32-bit target, opaque or
    // blended by source alpha: the states the span loop takes.
    Random r(4242);
    for (int round = 0; round < 1500; ++round) {
        raster::State s;
        s.targetKind = r.below(2) == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
        // Spare bytes at the end of each row hold random values and are compared too, so a span
        // that runs past its row's last pixel is caught.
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
        // Three rounds in four are forced to Argb8888 so that most draws have real texture alpha;
        // the rest keep what randomTexture() chose, 16-bit kinds included.
        if (r.below(4) != 0) {
            st.texture.kind = PixelKind::Argb8888;
            // The old pitch may belong to a 2-byte kind, so pitch, storage, contents and pointer
            // are all made anew for the same width and height.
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
        // Wrap is listed twice and so makes up half of the draws.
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
        // Each blend factor is the usual one five times in six, independently of the other, so
        // both are usual in about 25 rounds of 36 and the rest check other pairs.
        s.srcBlend = r.below(6) != 0 ? g3::kBlendSrcAlpha : 1 + r.below(11);
        s.destBlend = r.below(6) != 0 ? g3::kBlendInvSrcAlpha : 1 + r.below(11);
        s.flat = r.below(4) == 0;
        s.cullMode = g3::kCullNone;

        const std::int64_t range = r.below(3) == 0 ? 8 : kSide + 8;
        const raster::Vertex a = randomVertex(r, range), b = randomVertex(r, range), c = randomVertex(r, range);
        const bool odd = r.below(2) == 0;

        std::vector<std::uint8_t> plainColour = start, fastColour = start, spanColour = start;
        std::vector<std::uint8_t> plainDepth = depthStart, fastDepth = depthStart, spanDepth = depthStart;
        // Only fast fill is switched off here, while span fill stays as the last round left it.
        // That one switch has to be enough to select the reference.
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
        // All four comparisons come after the last switch is back on, so leaving early on a
        // mismatch still leaves both switches set for the next test.
        ASSERT_EQ(fastColour, plainColour) << "round " << round;
        ASSERT_EQ(fastDepth, plainDepth) << "round " << round;
        ASSERT_EQ(spanColour, plainColour) << "round " << round;
        ASSERT_EQ(spanDepth, plainDepth) << "round " << round;
    }
    raster::setFastFill(true);
    raster::setSpanFill(true);
}

// Compares every loop width with one reference image per round, rather than the loops with each
// other. Without AVX2 the test is skipped, since the wide loops would not run.
TEST(RasteriserFillTest, wideFillMatchesTheReferenceAndTheOnePixelLoop) {
    // The usual textured draw again, with the states the eight- and
    // sixteen-pixel loops take most of the time (32-bit texture, Z24, clamped
    // or wrapped) and now and then one they leave to the one-pixel loop.
    if (!raster::wideFillAvailable()) GTEST_SKIP() << "no AVX2";
    // One setting of the two width switches, with a name for the failure message.
    struct Loop {
        const char* name;
        bool wide, widest;
    };
    // The sixteen-pixel entry sets both switches and is added only where the processor offers it;
    // otherwise that name would stand for a loop that cannot run.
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
        // Sizes go up to 128 for powers of two and 70 for the rest, so some textures are wider
        // than the whole 48-pixel target.
        st.texture.width = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(8) : 1 + r.below(70));
        st.texture.height = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(8) : 1 + r.below(70));
        st.texture.pitch = st.texture.width * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        texture.bytes.resize(static_cast<std::size_t>(st.texture.pitch) * static_cast<std::size_t>(st.texture.height));
        // Alphas of 0 and 255 as often as the rest: the tests and the blend's ends.
        for (std::size_t i = 0; i < texture.bytes.size(); ++i) {
            // Byte 3 of each Argb8888 texel is its alpha. A roll of 4 is not a multiple of 3 and
            // even, giving 0; 5 is odd, giving 255; 6 is a multiple of 3 and stays 6. So about a
            // third of the alphas are 0, a third 255 and a third arbitrary.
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
        // One round in ten uses 0, outside the range 1 to 8, so that the wide loops treat such a
        // function as the reference does.
        s.zFunc = r.below(10) == 0 ? 0 : 1 + r.below(8);
        s.alphaTest = r.below(2) == 0;
        s.alphaFunc = r.below(10) == 0 ? 9 : 1 + r.below(8);
        // A reference of 300 is more than a byte can hold. A loop that cut it to eight bits would
        // compare with 44 instead.
        s.alphaRef = r.below(8) == 0 ? 300 : r.below(256);
        s.blend = r.below(4) != 0;
        s.srcBlend = g3::kBlendSrcAlpha;
        s.destBlend = g3::kBlendInvSrcAlpha;
        s.flat = r.below(4) == 0;
        s.cullMode = g3::kCullNone;

        const std::int64_t range = r.below(4) == 0 ? 8 : kSide + 8;
        raster::Vertex v[3] = {randomVertex(r, range), randomVertex(r, range), randomVertex(r, range)};
        // Random corners almost never share a depth or a colour, so this case and the next are
        // made on purpose, each in a quarter of the rounds and independently of each other.
        if (r.below(4) == 0) {
            // One depth over the triangle, as a tile is drawn.
            for (raster::Vertex& p : v) p.z = v[0].z;
        }
        if (r.below(4) == 0) {
            // One colour over the triangle, often white (an unlit tile).
            const bool white = r.below(2) == 0;
            for (std::int64_t& c : v[0].colour) c = white ? 255 : c;
            for (raster::Vertex& p : v) std::copy(std::begin(v[0].colour), std::end(v[0].colour), p.colour);
        }
        // Half the rounds replace the coordinates from randomVertex(), which mostly skip across
        // many texels from one pixel to the next.
        if (r.below(2) == 0) {
            // Coordinates near a texel per pixel, as a map tile has them.
            for (raster::Vertex& p : v) {
                // x is in 1/16 pixel, so shifting by 12 gives 16.16 pixels and dividing by the
                // width gives 16.16 texture units. One pixel, x = 16, on a width of 32 gives 65536
                // / 32 = 2048, one texel. The added 4096 at most is 1/16 of the texture, here two
                // texels.
                p.u[0] = p.u[1] = (p.x << 12) / std::max(st.texture.width, 1) + r.between(-4096, 4096);
                p.v[0] = p.v[1] = (p.y << 12) / std::max(st.texture.height, 1) + r.between(-4096, 4096);
            }
        }
        const bool odd = r.below(2) == 0;

        std::vector<std::uint8_t> plainColour = start, plainDepth = depthStart;
        // The reference is drawn once per round and serves every loop below. The width switches
        // still hold the last loop's values at this point.
        raster::setFastFill(false);
        s.target = plainColour.data();
        s.depth = plainDepth.data();
        raster::drawTriangle(s, v[0], v[1], v[2], odd);
        raster::setFastFill(true);
        // The one-pixel loop, eight pixels at a time, sixteen where the processor can.
        for (const Loop& loop : loops) {
            raster::setWideFill(loop.wide);
            raster::setWidestFill(loop.widest);
            // Fresh copies for each loop, since each has to start from the same pixels and depths
            // as the reference did.
            std::vector<std::uint8_t> colour = start, depth = depthStart;
            s.target = colour.data();
            s.depth = depth.data();
            raster::drawTriangle(s, v[0], v[1], v[2], odd);
            ASSERT_EQ(colour, plainColour) << loop.name << " round " << round;
            ASSERT_EQ(depth, plainDepth) << loop.name << " round " << round;
        }
    }
    // The loop list may end with sixteen pixels off, so both switches are put back for the tests
    // that follow.
    raster::setWideFill(true);
    raster::setWidestFill(true);
}

// Checks a fixed, realistic draw instead of random ones: five tiles, each through up to five loop
// settings, against one reference image per tile.
TEST(RasteriserFillTest, everyLoopDrawsTheMapsTilesAsTheReference) {
    // A tile as the Direct3D map draw sends it: a diamond's two halves, each
    // a strip of three triangles, a texel per pixel from a wrapped texture
    // whose size is not a power of two, half a pixel up and left, one depth,
    // blended by source alpha over a Z24 buffer with the alpha test.
    if (!raster::wideFillAvailable()) GTEST_SKIP() << "no AVX2";
    // One tile to draw: its size, the whole-pixel place of its upper left corner, its corner
    // colour and its filter.
    struct Case {
        const char* name;
        std::int32_t width, height, atX, atY;
        std::uint32_t colour;  // argb at every corner, 0 for lit corners
        bool linear;
    };
    const Case cases[] = {
        {"white 40 x 48", 40, 48, 3, 2, 0xFFFFFFFFu, true},
        {"tinted 40 x 48", 40, 48, 5, 1, 0xC0FF8040u, true},
        {"lit corners 40 x 48", 40, 48, 2, 4, 0, true},
        {"white 64 x 32", 64, 32, 1, 3, 0xFFFFFFFFu, true},
        {"white 40 x 48 point", 40, 48, 3, 2, 0xFFFFFFFFu, false},
    };
    // Large enough for every case: 64 pixels from x = 1 end at 65, and 48 from y = 4 end at 52. No
    // tile is cut by the scissor, so whole rows run through the loops.
    constexpr std::int32_t kWide = 80, kHigh = 56;
    Random r(7373);
    for (const Case& c : cases) {
        raster::State s;
        s.targetKind = PixelKind::Xrgb8888;
        s.targetPitch = kWide * 4;
        s.depthKind = PixelKind::Z24;
        s.depthPitch = kWide * 4;
        s.scissor = {0, 0, kWide, kHigh};
        s.activeStages = 1;
        raster::Stage& st = s.stages[0];
        st.hasTexture = true;
        st.texture.kind = PixelKind::Argb8888;
        st.texture.width = c.width;
        st.texture.height = c.height;
        st.texture.pitch = c.width * 4;
        TextureBytes texture;
        texture.bytes.resize(static_cast<std::size_t>(c.width) * c.height * 4);
        // Alpha is 0, 255 or an arbitrary byte by turns of roll % 3, which gives pixels the alpha
        // test drops, opaque ones and blended ones.
        for (std::size_t i = 0; i < texture.bytes.size(); ++i) {
            const std::uint32_t roll = r.next();
            texture.bytes[i] = static_cast<std::uint8_t>(i % 4 == 3 ? (roll % 3 == 0 ? 0 : roll % 3 == 1 ? 255 : roll)
                                                                    : roll);
        }
        st.texture.pixels = texture.bytes.data();
        st.colorOp = st.alphaOp = g3::kTopModulate;
        st.colorArg1 = st.alphaArg1 = g3::kTaTexture;
        st.colorArg2 = st.alphaArg2 = g3::kTaDiffuse;
        st.addressU = st.addressV = g3::kAddressWrap;
        st.magFilter = st.minFilter = c.linear ? g3::kFilterLinear : g3::kFilterPoint;
        s.zEnable = s.zWrite = true;
        s.zFunc = g3::kCmpLessEqual;
        s.alphaTest = true;
        s.alphaFunc = g3::kCmpGreater;
        // With the function set to greater, pixels of alpha 0 are dropped and write neither colour
        // nor depth.
        s.alphaRef = 0;
        s.blend = true;
        s.srcBlend = g3::kBlendSrcAlpha;
        s.destBlend = g3::kBlendInvSrcAlpha;
        s.cullMode = g3::kCullNone;

        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kHigh);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        // Depth bytes of 0xFF are the farthest value, so the tile's depth passes less-or-equal
        // everywhere and the alpha test alone decides which pixels are left out.
        const std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kHigh, 0xFF);

        // Corners in 1/16 pixel and 16.16 texture units, as the draw computes them.
        const std::int64_t x0 = c.atX * 16 - 8, y0 = c.atY * 16 - 8, w = c.width * 16, h = c.height * 16;
        // By the formula in the last test this is 0.5 × 16777215 + 0.5, rounded down: 8388608.
        const std::int64_t depth = raster::depthFromFloat(0.5f);
        // Makes one corner of the tile. A colour of 0 asks for a new random opaque colour at each
        // call, so corners of one tile differ. Both coordinate sets get the same values, so it
        // does not matter which of them the stage reads.
        const auto corner = [&](std::int64_t x, std::int64_t y, std::int64_t u, std::int64_t v) {
            raster::Vertex p;
            p.x = x;
            p.y = y;
            p.z = depth;
            const std::uint32_t argb = c.colour != 0 ? c.colour : 0xFF000000u | (r.next() & 0xFFFFFF);
            // Channels are stored alpha, red, green, blue: 0xC0FF8040 becomes 192, 255, 128, 64.
            for (int i = 0; i < 4; ++i) p.colour[i] = (argb >> (24 - 8 * i)) & 0xFF;
            p.u[0] = p.u[1] = u;
            p.v[0] = p.v[1] = v;
            return p;
        };
        std::vector<raster::Vertex> strips;
        // Each half is a strip of five corners between the outer edge and the middle line. For 40
        // x 48 its three triangles cover 240, 480 and 240 pixels, together 960, which is exactly
        // 20 x 48, so the two halves fill the rectangle.
        for (int half = 0; half < 2; ++half) {
            const std::int64_t edge = half == 0 ? x0 : x0 + w, uEdge = half == 0 ? 0 : 65536;
            strips.push_back(corner(edge, y0, uEdge, 0));
            strips.push_back(corner(x0 + w / 2, y0, 32768, 0));
            strips.push_back(corner(edge, y0 + h / 2, uEdge, 32768));
            strips.push_back(corner(x0 + w / 2, y0 + h, 32768, 65536));
            strips.push_back(corner(edge, y0 + h, uEdge, 65536));
        }
        // Points the shared State at the given buffers and draws six triangles. Strip corners
        // overlap: triangle i uses corners i to i + 2 of its half, and the second half starts at
        // corner 5.
        const auto drawTile = [&](std::vector<std::uint8_t>& colour, std::vector<std::uint8_t>& depthBytes) {
            s.target = colour.data();
            s.depth = depthBytes.data();
            for (int half = 0; half < 2; ++half) {
                for (int i = 0; i < 3; ++i) {
                    const raster::Vertex* p = &strips[static_cast<std::size_t>(half * 5 + i)];
                    // Every second triangle of a strip has reversed winding, which the last
                    // argument reports.
                    raster::drawTriangle(s, p[0], p[1], p[2], i % 2 == 1);
                }
            }
        };
        std::vector<std::uint8_t> plainColour = start, plainDepth = depthStart;
        raster::setFastFill(false);
        drawTile(plainColour, plainDepth);
        raster::setFastFill(true);
        const struct {
            const char* name;
            bool wide, widest, kept;
        } loops[] = {{"one pixel", false, false, false},
                     {"eight pixels", true, false, false},
                     {"sixteen pixels", true, true, false},
                     {"kept samples, eight pixels", true, false, true},
                     {"kept samples, sixteen pixels", true, true, true}};
        for (const auto& loop : loops) {
            // The sixteen-pixel rows are passed over where the processor lacks them, and the
            // others still run.
            if (loop.widest && !raster::widestFillAvailable()) continue;
            raster::setWideFill(loop.wide);
            raster::setWidestFill(loop.widest);
            // A stamp lets the samples be kept: the first tile is drawn
            // without them, the second takes them, the third reuses them.
            st.texture.stamp = loop.kept ? 1 : 0;
            // Every case uses stamp 1 although its texels are new, so samples kept from an earlier
            // loop or case have to go before this one draws.
            raster::clearSampleCache();
            // The buffers are renewed for each pass, so the passes differ only in where their
            // samples come from.
            for (int pass = 0; pass < (loop.kept ? 3 : 1); ++pass) {
                std::vector<std::uint8_t> colour = start, depthBytes = depthStart;
                drawTile(colour, depthBytes);
                // EXPECT rather than ASSERT: one bad loop is reported, the others still run, and
                // the switches are restored at the end.
                EXPECT_EQ(colour, plainColour) << c.name << ", " << loop.name << " " << pass;
                EXPECT_EQ(depthBytes, plainDepth) << c.name << ", " << loop.name << " " << pass;
            }
        }
        st.texture.stamp = 0;
        // The tile drew something: the fixture reaches the fills.
        EXPECT_NE(plainColour, start) << c.name;
    }
    raster::setWideFill(true);
    raster::setWidestFill(true);
}

// Moving a shape by whole pixels leaves its position within the pixel grid unchanged, so samples
// taken at one place are valid at another. This test checks that, including where the scissor
// hides part of the shape.
TEST(RasteriserFillTest, keptSamplesDrawAsTheReferenceWhereverTheShapeLands) {
    // One shape, texture and filter drawn at several whole-pixel places, in
    // and across the scissor's edges: the second draw takes the samples, the
    // rest reuse them, and every draw leaves the reference's bytes.
    if (!raster::wideFillAvailable()) GTEST_SKIP() << "no AVX2";
    Random r(6262);
    for (int round = 0; round < 600; ++round) {
        // Eight pixels at a time, and sixteen where the processor can.
        raster::setWidestFill(round % 2 == 0);
        raster::State s;
        s.targetKind = r.below(2) == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
        s.targetPitch = kSide * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        s.depthKind = PixelKind::Z24;
        s.depthPitch = kSide * 4;
        std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kSide);
        for (std::uint8_t& b : depthStart) b = static_cast<std::uint8_t>(r.next());
        s.scissor = {static_cast<std::int32_t>(r.below(8)), static_cast<std::int32_t>(r.below(8)),
                     kSide - static_cast<std::int32_t>(r.below(8)), kSide - static_cast<std::int32_t>(r.below(8))};

        TextureBytes texture;
        s.activeStages = 1;
        raster::Stage& st = s.stages[0];
        st.hasTexture = true;
        st.texture.kind = PixelKind::Argb8888;
        st.texture.width = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(50));
        st.texture.height = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(50));
        st.texture.pitch = st.texture.width * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        texture.bytes.resize(static_cast<std::size_t>(st.texture.pitch) * static_cast<std::size_t>(st.texture.height));
        for (std::size_t i = 0; i < texture.bytes.size(); ++i) {
            const std::uint32_t roll = r.next();
            texture.bytes[i] =
                static_cast<std::uint8_t>(i % 4 == 3 && roll % 3 != 0 ? (roll % 2 == 0 ? 0 : 255) : roll);
        }
        st.texture.pixels = texture.bytes.data();
        // A nonzero stamp allows samples to be kept, and a different one for each round tells this
        // round's texture from the last one's.
        st.texture.stamp = static_cast<std::uint64_t>(round) + 1;
        st.colorOp = st.alphaOp = g3::kTopModulate;
        st.colorArg1 = st.alphaArg1 = r.below(2) == 0 ? g3::kTaTexture : g3::kTaDiffuse;
        // Takes whichever source the first argument did not, so the stage is always texture times
        // diffuse, in either order.
        st.colorArg2 = st.alphaArg2 = st.colorArg1 == g3::kTaTexture ? g3::kTaDiffuse : g3::kTaTexture;
        st.texCoordIndex = r.below(3);
        st.addressU = pick(r, {g3::kAddressWrap, g3::kAddressClamp, g3::kAddressMirror});
        st.addressV = pick(r, {g3::kAddressWrap, g3::kAddressClamp, g3::kAddressMirror});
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

        // One colour (often white) or a colour shaded over the triangle; one
        // depth, a tenth of the time not, which the kept samples refuse.
        raster::Vertex v[3] = {randomVertex(r, 24), randomVertex(r, 24), randomVertex(r, 24)};
        const bool white = r.below(2) == 0, oneColour = r.below(2) == 0;
        for (int i = 0; i < 3; ++i) {
            if (oneColour) std::copy(std::begin(v[0].colour), std::end(v[0].colour), v[i].colour);
            // Each corner turns white on its own nine times in ten, so some rounds have one corner
            // of another colour and need shading.
            if (white && r.below(10) != 0) std::fill(std::begin(v[i].colour), std::end(v[i].colour), 255);
            // Corner 0 only copies itself. One depth therefore needs both other corners to take
            // it, which happens in about 0.9 × 0.9, or 81 rounds in 100; the others have a sloping
            // depth.
            if (r.below(10) != 0) v[i].z = v[0].z;
            // Decided per corner, so a triangle may mix regular corners with random ones and
            // stretch the texture steeply.
            if (r.below(2) == 0) {
                // Near a texel per pixel, as a map tile has them.
                v[i].u[0] = v[i].u[1] = (v[i].x << 12) / st.texture.width + r.between(-4096, 4096);
                v[i].v[0] = v[i].v[1] = (v[i].y << 12) / st.texture.height + r.between(-4096, 4096);
            }
        }
        // Fixed for the round, so each place repeats the same triangle apart from its position.
        const bool odd = r.below(2) == 0;
        // Cleared once per round and not between places, as the later places have to find what the
        // earlier ones kept.
        raster::clearSampleCache();
        for (int place = 0; place < 4; ++place) {
            // The first place is the original one; the others move by -20 to 30 pixels each way,
            // often partly and sometimes wholly out of the scissor.
            const std::int64_t dx = place == 0 ? 0 : r.between(-20, 30), dy = place == 0 ? 0 : r.between(-20, 30);
            raster::Vertex moved[3] = {v[0], v[1], v[2]};
            for (raster::Vertex& p : moved) {
                // Adding whole multiples of 16 keeps the fraction of a pixel. The texture
                // coordinates are not touched, so the texels move along with the shape.
                p.x += dx * 16;
                p.y += dy * 16;
                // The same shape shaded now: samples kept for one colour gain weights.
                if (place == 3) {
                    // Only colours change here, while texture, filter and outline stay the same.
                    // Samples kept without colour weights have to be completed rather than used as
                    // they are.
                    for (std::int64_t& channel : p.colour) channel = r.between(0, 255);
                }
            }
            // The reference is drawn again at every place, since the scissor and the pixels
            // underneath differ each time.
            std::vector<std::uint8_t> plainColour = start, plainDepth = depthStart;
            raster::setFastFill(false);
            s.target = plainColour.data();
            s.depth = plainDepth.data();
            raster::drawTriangle(s, moved[0], moved[1], moved[2], odd);
            raster::setFastFill(true);
            std::vector<std::uint8_t> colour = start, depth = depthStart;
            s.target = colour.data();
            s.depth = depth.data();
            raster::drawTriangle(s, moved[0], moved[1], moved[2], odd);
            ASSERT_EQ(colour, plainColour) << "round " << round << " place " << place;
            ASSERT_EQ(depth, plainDepth) << "round " << round << " place " << place;
        }
    }
    raster::setWidestFill(true);
    // The next test counts its stamps from 1 again with other textures, so nothing kept here
    // should remain.
    raster::clearSampleCache();
}

// Gives drawTriangles() a whole list at once and compares with separate drawTriangle() calls under
// the reference fill. Where triangles overlap, blending and depth depend on the order, so the
// whole draw has to give the result of the list's order.
TEST(RasteriserFillTest, wholePrimitivesDrawAsTheirTrianglesOneByOne) {
    // Strips and fans drawn whole, against the reference drawing their
    // triangles one by one: rectangles cut as a map tile's half is, convex
    // fans as clipping leaves them, and any corners at all (triangles that
    // overlap, rows with gaps), in one colour and depth or not, drawn at
    // several whole-pixel places in and across the scissor's edges.
    if (!raster::wideFillAvailable()) GTEST_SKIP() << "no AVX2";
    Random r(5151);
    for (int round = 0; round < 500; ++round) {
        raster::setWidestFill(round % 2 == 0);
        raster::State s;
        s.targetKind = r.below(2) == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
        s.targetPitch = kSide * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        s.depthKind = r.below(8) == 0 ? PixelKind::Z16 : PixelKind::Z24;
        // The pitch stays at four bytes per pixel for Z16 too, so its rows then have unused bytes
        // at the end, which are compared as well.
        s.depthPitch = kSide * 4;
        std::vector<std::uint8_t> depthStart(static_cast<std::size_t>(s.depthPitch) * kSide);
        for (std::uint8_t& b : depthStart) b = static_cast<std::uint8_t>(r.next());
        s.scissor = {static_cast<std::int32_t>(r.below(8)), static_cast<std::int32_t>(r.below(8)),
                     kSide - static_cast<std::int32_t>(r.below(8)), kSide - static_cast<std::int32_t>(r.below(8))};

        TextureBytes texture;
        s.activeStages = 1;
        raster::Stage& st = s.stages[0];
        st.hasTexture = true;
        st.texture.kind = r.below(10) == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
        st.texture.width = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(50));
        st.texture.height = static_cast<std::int32_t>(r.below(2) == 0 ? 1u << r.below(7) : 1 + r.below(50));
        st.texture.pitch = st.texture.width * 4 + static_cast<std::int32_t>(r.below(3)) * 4;
        texture.bytes.resize(static_cast<std::size_t>(st.texture.pitch) * static_cast<std::size_t>(st.texture.height));
        for (std::size_t i = 0; i < texture.bytes.size(); ++i) {
            const std::uint32_t roll = r.next();
            texture.bytes[i] =
                static_cast<std::uint8_t>(i % 4 == 3 && roll % 3 != 0 ? (roll % 2 == 0 ? 0 : 255) : roll);
        }
        st.texture.pixels = texture.bytes.data();
        st.texture.stamp = static_cast<std::uint64_t>(round) + 1;
        st.colorOp = st.alphaOp = g3::kTopModulate;
        st.colorArg1 = st.alphaArg1 = r.below(2) == 0 ? g3::kTaTexture : g3::kTaDiffuse;
        st.colorArg2 = st.alphaArg2 = st.colorArg1 == g3::kTaTexture ? g3::kTaDiffuse : g3::kTaTexture;
        // One round in twenty adds colours instead of multiplying them, so that a primitive
        // outside the usual textured draw takes this path too.
        if (r.below(20) == 0) st.colorOp = g3::kTopAdd;
        st.texCoordIndex = r.below(3);
        st.addressU = pick(r, {g3::kAddressWrap, g3::kAddressWrap, g3::kAddressClamp, g3::kAddressMirror});
        st.addressV = pick(r, {g3::kAddressWrap, g3::kAddressWrap, g3::kAddressClamp, g3::kAddressMirror});
        st.magFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear, g3::kFilterLinear});
        st.minFilter = pick(r, {g3::kFilterPoint, g3::kFilterLinear});
        s.zEnable = r.below(2) == 0;
        s.zWrite = r.below(2) == 0;
        s.zFunc = 1 + r.below(8);
        s.alphaTest = r.below(2) == 0;
        s.alphaFunc = 1 + r.below(8);
        s.alphaRef = r.below(256);
        s.blend = r.below(4) != 0;
        s.srcBlend = g3::kBlendSrcAlpha;
        s.destBlend = g3::kBlendInvSrcAlpha;
        s.flat = r.below(4) == 0;
        // With culling on, some triangles of one primitive may drop out, which the whole draw must
        // decide for each of them separately.
        s.cullMode = pick(r, {g3::kCullNone, g3::kCullNone, g3::kCullCW, g3::kCullCCW});

        // The shape's corners: a rectangle's strip of five, a convex fan, a
        // chevron (two triangles side by side, a gap between them along the
        // rows above its dent), or anywhere.
        std::vector<raster::Vertex> corners;
        const std::uint32_t kind = r.below(4);
        // A rectangle is always a strip and an ellipse always a fan; the other two shapes may be
        // either.
        const bool fan = kind == 1 || (kind >= 2 && r.below(2) == 0);
        // Origin and size are in 1/16 pixel, so edges mostly fall between pixel centres. The size
        // is at least one pixel, so w / 2 and h / 2 do not become zero.
        const std::int64_t x0 = r.between(-4 * 16, 20 * 16), y0 = r.between(-4 * 16, 20 * 16);
        const std::int64_t w = r.between(16, 30 * 16), h = r.between(16, 40 * 16);
        // The same five-corner cut as a tile's half in the earlier test, for either half and any
        // size. The random vertex supplies colour, depth and coordinates, and only its position is
        // replaced.
        if (kind == 0) {
            const bool leftHalf = r.below(2) == 0;
            const std::int64_t edge = leftHalf ? x0 : x0 + w;
            const std::int64_t points[5][2] = {
                {edge, y0}, {x0 + w / 2, y0}, {edge, y0 + h / 2}, {x0 + w / 2, y0 + h}, {edge, y0 + h}};
            for (const auto& p : points) {
                raster::Vertex v = randomVertex(r, 24);
                v.x = p[0];
                v.y = p[1];
                corners.push_back(v);
            }
        } else if (kind == 1) {
            // Points around an ellipse, in order: a convex polygon.
            const int n = 3 + static_cast<int>(r.below(6));
            // Starts somewhere in the first radian, so the fan's hub, corner 0, is not always at
            // the same side.
            double angle = r.below(100) / 100.0;
            for (int i = 0; i < n; ++i) {
                // Each step is 0.3 to 1.29 times an even share of the circle. With four corners
                // the share is 90 degrees, so steps run from 27 to 116.1 degrees and give both
                // thin and wide triangles.
                angle += (0.3 + r.below(100) / 100.0) * 6.2831853 / n;
                raster::Vertex v = randomVertex(r, 24);
                v.x = x0 + w / 2 + static_cast<std::int64_t>(std::cos(angle) * static_cast<double>(w / 2));
                v.y = y0 + h / 2 + static_cast<std::int64_t>(std::sin(angle) * static_cast<double>(h / 2));
                corners.push_back(v);
            }
        } else if (kind == 2) {
            // The dent lies a quarter to three quarters of the way down. Hub and dent share an
            // edge, with the left triangle on one side and the right one on the other, so rows
            // above the dent have two separate runs of pixels.
            const std::int64_t dent = y0 + r.between(h / 4, 3 * h / 4);
            const std::int64_t points[4][2] = {{x0 + w / 2, y0 + h}, {x0, y0}, {x0 + w / 2, dent}, {x0 + w, y0}};
            // A strip takes them as left, hub, dent, right.
            const int order[4] = {fan ? 0 : 1, fan ? 1 : 0, 2, 3};
            // As a fan the order gives hub-left-dent and hub-dent-right; as a strip it gives
            // left-hub-dent and hub-dent-right. Both are the same two triangles.
            for (const int i : order) {
                raster::Vertex v = randomVertex(r, 24);
                v.x = points[i][0];
                v.y = points[i][1];
                corners.push_back(v);
            }
        } else {
            // Three to nine corners, so one to seven triangles in one primitive.
            const std::uint32_t n = 3 + r.below(7);
            for (std::uint32_t i = 0; i < n; ++i) corners.push_back(randomVertex(r, 24));
        }
        const bool white = r.below(2) == 0, oneColour = r.below(8) != 0;
        // Two rounds in three use exactly one texel per pixel; the rest use 0.5 to 2.48, which
        // magnifies or shrinks the texture.
        const double texelsPerPixel = r.below(3) == 0 ? 0.5 + r.below(100) / 50.0 : 1.0;
        for (raster::Vertex& v : corners) {
            if (oneColour) std::copy(std::begin(corners[0].colour), std::end(corners[0].colour), v.colour);
            if (white && r.below(20) != 0) std::fill(std::begin(v.colour), std::end(v.colour), 255);
            if (r.below(20) != 0) v.z = corners[0].z;
            if (r.below(4) != 0) {
                // Near a texel per pixel, as a map tile has them.
                v.u[0] = v.u[1] =
                    static_cast<std::int64_t>(static_cast<double>(v.x << 12) * texelsPerPixel) / st.texture.width +
                    r.between(-4096, 4096);
                // The scale is applied before the division by the size. At 2 texels per pixel, one
                // pixel down on a height of 32 gives 65536 × 2 / 32 = 4096, two texels.
                v.v[0] = v.v[1] =
                    static_cast<std::int64_t>(static_cast<double>(v.y << 12) * texelsPerPixel) / st.texture.height +
                    r.between(-4096, 4096);
            }
        }
        raster::clearSampleCache();
        for (int place = 0; place < 4; ++place) {
            const std::int64_t dx = place == 0 ? 0 : r.between(-20, 30), dy = place == 0 ? 0 : r.between(-20, 30);
            std::vector<raster::Vertex> moved = corners;
            for (raster::Vertex& p : moved) {
                p.x += dx * 16;
                p.y += dy * 16;
            }
            // The other filter now: samples kept for one are not the other's.
            if (place == 3) {
                // This happens before both draws of the place, so the reference uses the new
                // filters too. The change lasts only for this final place, as the State is rebuilt
                // each round.
                st.magFilter = st.magFilter == g3::kFilterLinear ? g3::kFilterPoint : g3::kFilterLinear;
                st.minFilter = st.minFilter == g3::kFilterLinear ? g3::kFilterPoint : g3::kFilterLinear;
            }
            // The entries point into moved, which must not grow or go away until both draws are
            // done.
            std::vector<raster::TriangleCorners> triangles;
            // A primitive of n corners has n - 2 triangles; i + 2 < size() also yields none for a
            // list that is too short, without an unsigned subtraction.
            for (std::size_t i = 0; i + 2 < moved.size(); ++i) {
                if (fan) {
                    // All triangles of a fan share corner 0 and have the same winding, so none of
                    // them is marked odd.
                    triangles.push_back({&moved[0], &moved[i + 1], &moved[i + 2], false});
                } else {
                    triangles.push_back({&moved[i], &moved[i + 1], &moved[i + 2], i % 2 == 1});
                }
            }
            std::vector<std::uint8_t> plainColour = start, plainDepth = depthStart;
            raster::setFastFill(false);
            s.target = plainColour.data();
            s.depth = plainDepth.data();
            for (const raster::TriangleCorners& t : triangles) raster::drawTriangle(s, *t.a, *t.b, *t.c, t.odd);
            raster::setFastFill(true);
            std::vector<std::uint8_t> colour = start, depth = depthStart;
            s.target = colour.data();
            s.depth = depth.data();
            // One call for the whole list, where the reference above took one call per triangle.
            raster::drawTriangles(s, triangles.data(), triangles.size());
            ASSERT_EQ(colour, plainColour) << "round " << round << " place " << place;
            ASSERT_EQ(depth, plainDepth) << "round " << round << " place " << place;
        }
    }
    raster::setWidestFill(true);
    raster::clearSampleCache();
}

// Tries 9 functions with 7 references in 8 variants at 3 places, 1512 comparisons in all. With few
// texels that are not opaque, many groups of pixels have alpha 255 throughout, while some have a
// single odd one among them.
TEST(RasteriserFillTest, mostlyOpaqueTilesPassTheAlphaTestAndBlendAsTheReference) {
    // A tile's half drawn from kept samples where nearly every texel is
    // opaque: whole groups of opaque pixels answer the alpha test as 255
    // does, for every function and a reference on either side of 255.
    if (!raster::wideFillAvailable()) GTEST_SKIP() << "no AVX2";
    struct Case {
        std::uint32_t alphaFunc, alphaRef;
    };
    std::vector<Case> cases;
    // Function 9 is one past the range the other tests draw from, and references 256 and 300 are
    // larger than any alpha.
    for (std::uint32_t func = 1; func <= 9; ++func) {
        for (const std::uint32_t ref : {0u, 1u, 128u, 254u, 255u, 256u, 300u}) cases.push_back({func, ref});
    }
    Random r(7373);
    for (const Case& c : cases) {
        // The variant's bits set the options: bit 0 the loop width, bit 1 the target kind, bit 2
        // the filter. Variants 1 and 5 also turn blending off.
        for (int variant = 0; variant < 8; ++variant) {
            raster::setWidestFill(variant % 2 == 0);
            raster::State s;
            s.targetKind = (variant / 2) % 2 == 0 ? PixelKind::Xrgb8888 : PixelKind::Argb8888;
            s.targetPitch = kSide * 4;
            std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
            for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
            s.scissor = {0, 0, kSide, kSide};
            TextureBytes texture;
            raster::Stage& st = s.stages[0];
            s.activeStages = 1;
            st.hasTexture = true;
            // The pixel pointer stays null until the bytes below have been sized and filled.
            // Adding 1 keeps the stamp from being zero, which would stop samples from being kept.
            st.texture = {nullptr, 32 * 4, 32, 32, PixelKind::Argb8888, static_cast<std::uint64_t>(r.next()) + 1};
            texture.bytes.resize(32 * 32 * 4);
            for (std::size_t i = 0; i < texture.bytes.size(); ++i) {
                // Alpha: one texel in 80 clear, one in 80 of any value, the rest opaque.
                const std::uint32_t roll = r.below(80), alpha = roll == 0 ? 0 : roll == 1 ? r.below(256) : 255;
                // A roll is drawn for every byte but used only for byte 3 of each texel; the
                // colour bytes are random.
                texture.bytes[i] = static_cast<std::uint8_t>(i % 4 != 3 ? r.next() : alpha);
            }
            st.texture.pixels = texture.bytes.data();
            st.colorOp = st.alphaOp = g3::kTopModulate;
            st.colorArg1 = st.alphaArg1 = g3::kTaTexture;
            st.colorArg2 = st.alphaArg2 = g3::kTaDiffuse;
            st.magFilter = st.minFilter = variant / 4 == 0 ? g3::kFilterPoint : g3::kFilterLinear;
            s.alphaTest = true;
            s.alphaFunc = c.alphaFunc;
            s.alphaRef = c.alphaRef;
            s.blend = variant % 4 != 1;
            s.srcBlend = g3::kBlendSrcAlpha;
            s.destBlend = g3::kBlendInvSrcAlpha;
            s.cullMode = g3::kCullNone;
            // The left half of a 32 x 32 tile, a texel per pixel, lit white.
            const std::int64_t points[5][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 32}, {0, 32}};
            // Only the position and the first coordinate set are filled in below; colour, depth
            // and the second set keep the values a new Vertex has.
            raster::Vertex corners[5];
            for (int i = 0; i < 5; ++i) {
                // Half a pixel up and left, as in the tile test: point 16 becomes 16 × 16 - 8 =
                // 248, or 15.5 pixels.
                corners[i].x = points[i][0] * 16 - 8;
                corners[i].y = points[i][1] * 16 - 8;
                // One texel of 32 is 65536 / 32 = 2048, which is a shift by 11. Point 16 gives
                // 32768, the middle of the texture.
                corners[i].u[0] = points[i][0] << 11;
                corners[i].v[0] = points[i][1] << 11;
            }
            raster::clearSampleCache();
            // The places are (3, 2), (8, 6) and (13, 10). The lowest ends at row 42 of 48, so the
            // scissor cuts none of them and whole rows of kept samples are used.
            for (int place = 0; place < 3; ++place) {
                raster::Vertex moved[5];
                for (int i = 0; i < 5; ++i) {
                    moved[i] = corners[i];
                    moved[i].x += (3 + 5 * place) * 16;
                    moved[i].y += (2 + 4 * place) * 16;
                }
                std::vector<raster::TriangleCorners> triangles;
                for (int i = 0; i < 3; ++i) triangles.push_back({&moved[i], &moved[i + 1], &moved[i + 2], i % 2 == 1});
                // No depth buffer is set up in this test, so only colour is compared.
                std::vector<std::uint8_t> plain = start;
                raster::setFastFill(false);
                s.target = plain.data();
                for (const raster::TriangleCorners& t : triangles) raster::drawTriangle(s, *t.a, *t.b, *t.c, t.odd);
                raster::setFastFill(true);
                std::vector<std::uint8_t> fast = start;
                s.target = fast.data();
                raster::drawTriangles(s, triangles.data(), triangles.size());
                ASSERT_EQ(fast, plain) << "function " << c.alphaFunc << " reference " << c.alphaRef << " variant "
                                       << variant << " place " << place;
            }
        }
    }
    raster::setWidestFill(true);
    raster::clearSampleCache();
}

TEST(RasteriserFillTest, colourClearsFillTheRectangleAndNothingElse) {
    // Against a pixel-by-pixel store of the packed colour: every kind, black,
    // white and colours whose packed bytes repeat or not, rectangles anywhere.
    Random r(8181);
    for (int round = 0; round < 400; ++round) {
        raster::State s;
        s.targetKind = kColourKinds[r.below(6)];
        const std::int32_t bytes = platform::gfx::bytesPerPixel(s.targetKind);
        // The spare bytes at the end of a row lie outside every rectangle, so a clear that fills
        // straight across the pitch is caught.
        s.targetPitch = kSide * bytes + static_cast<std::int32_t>(r.below(3)) * 4;
        std::vector<std::uint8_t> start(static_cast<std::size_t>(s.targetPitch) * kSide);
        for (std::uint8_t& b : start) b = static_cast<std::uint8_t>(r.next());
        const std::uint32_t argb =
            pick(r, {0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0x80808080u, 0xFF202020u, r.next() | (r.next() << 24)});
        const std::int32_t left = static_cast<std::int32_t>(r.below(kSide)),
                           top = static_cast<std::int32_t>(r.below(kSide));
        // The right edge lies between left and kSide, both included: at left = 47 it is 47 or 48.
        // Empty rectangles therefore occur, and must leave every byte as it was.
        const platform::gfx::Rect rect{left, top, left + static_cast<std::int32_t>(r.below(kSide - left + 1)),
                                       top + static_cast<std::int32_t>(r.below(kSide - top + 1))};
        std::vector<std::uint8_t> expected = start;
        // packPixel() supplies the expected value, so this test is about where the clear writes
        // and not about how a colour is packed.
        const std::uint32_t packed = platform::gfx::packPixel(s.targetKind, argb);
        for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
            for (std::int32_t x = rect.left; x < rect.right; ++x) {
                // The lowest byte is stored first: a 16-bit value of 0xF800 becomes the bytes 00
                // and F8. Comparing bytes also covers clears that store several pixels at once.
                for (std::int32_t i = 0; i < bytes; ++i) {
                    expected[static_cast<std::size_t>(y * s.targetPitch + x * bytes + i)] =
                        static_cast<std::uint8_t>(packed >> (8 * i));
                }
            }
        }
        std::vector<std::uint8_t> cleared = start;
        s.target = cleared.data();
        raster::clearColour(s, rect, argb);
        ASSERT_EQ(cleared, expected) << "round " << round;
    }
}

// Holds depthFromFloat() to exact equality with the formula computed in double, where a rounding
// slip of one step would count as a failure.
TEST(RasteriserFillTest, depthFromFloatRoundsAsTheFloorOfTheScaledDepth) {
    // The plain formula: clamp to 0..1, scale to 24 bits, floor of half up.
    const auto reference = [](float z) {
        // A NaN fails z >= 0 and so gives 0, like the negative numbers. Infinity passes and is
        // limited to 1.
        const double clamped = z >= 0.0f ? std::min(static_cast<double>(z), 1.0) : 0.0;
        // Depth 1 gives 16777215.5, which rounds down to 16777215, the largest 24-bit value, so
        // the added half never overflows the range.
        return static_cast<std::int64_t>(std::floor(clamped * 16777215.0 + 0.5));
    };
    // Both zeros, values outside the range, numbers too small to reach the first step, both
    // infinities and NaN, none of which the random part below can be relied on to produce.
    std::vector<float> cases = {0.0f,   -0.0f, 1.0f,   -1.0f, 2.0f, 0.5f, 1e-10f, 1e-45f, 0.01f, 0.999f, 0.00001f,
                                -1e30f, 1e30f, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    Random r(2468);
    for (int i = 0; i < 2000; ++i) {
        // Near the half-way points between depth steps, and anywhere.
        const double step = static_cast<double>(r.below(16777216));
        // Turning the half-way point into a float moves it slightly up or down, so the cases fall
        // on either side of where the result changes.
        cases.push_back(static_cast<float>((step + 0.5) / 16777215.0));
        // Both operands are exact as floats and the divisor is a power of two, so this gives
        // evenly spread values from 0 up to just below 1.
        cases.push_back(static_cast<float>(r.next()) / static_cast<float>(1u << 24));
    }
    // EXPECT lets every input be tried and prints each one that fails.
    for (const float z : cases) EXPECT_EQ(raster::depthFromFloat(z), reference(z)) << z;
}
