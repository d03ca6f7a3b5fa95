/*
 * The tests draive the Direct3D device through its public calls: they draw into a 32 by 32 target,
 * then lock the surface and read the pixels back. The fixture builds a new DirectDraw object,
 * target, depth buffer and device for each test and leaves a scene open, so a test can set state
 * and draw at once. Some tests compare with pixel values worked out by hand. Others draw the same
 * thing in two ways and ask for the same result, with pseudo-random input from a fixed seed, so
 * that a failing step comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "platform/gfx3d/Gfx3d.h"

namespace gfx = platform::gfx;
namespace g3 = platform::gfx3d;

namespace {

// Handed to the device as raw memory, so the order of the fields is the contract: position with
// rhw, then the diffuse colour, then one pair of texture coordinates, as the flexible vertex
// format lays them out. Moving a field or adding one needs the matching change in kTexturedFvf.
struct TexturedVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
constexpr std::uint32_t kTexturedFvf = g3::kFvfXyzRhw | g3::kFvfDiffuse | g3::kFvfTex1;

// The same layout without texture coordinates. It goes with kFlatFvf; passing it with kTexturedFvf
// would make the device step through the array with the wrong stride.
struct FlatVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
};
constexpr std::uint32_t kFlatFvf = g3::kFvfXyzRhw | g3::kFvfDiffuse;

// GoogleTest makes a new fixture object for each test, so members and device state do not carry
// over. What the two modules keep globally does, which is why SetUp and TearDown both reset them.
class Gfx3dTest : public ::testing::Test {
protected:
    // The order matters: the resets come before anything is created, the cooperative level is set
    // before surfaces are made, and Direct3D is obtained from dd before makeTarget asks it for a
    // device.
    void SetUp() override {
        gfx::resetForTests();
        g3::resetForTests();
        ASSERT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw7, dd), gfx::kOk);
        ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
        ASSERT_EQ(g3::queryDirect3D(dd, d3d), gfx::kOk);
        makeTarget(gfx::PixelFormat::xrgb8888(), true);
    }
    void TearDown() override {
        gfx::resetForTests();
        g3::resetForTests();
    }

    // Replaces the target and device members, and the depth buffer when withZ is set, then leaves
    // a scene open on the new device. A test may call it again for another format or a second
    // device; whoever still needs the earlier objects must copy the shared pointers first.
    void makeTarget(const gfx::PixelFormat& format, bool withZ) {
        gfx::SurfaceDesc d;
        d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
        d.width = kSide;
        d.height = kSide;
        d.pixelFormat = format;
        d.caps = gfx::kCapsOffscreenPlain | gfx::kCaps3DDevice;
        ASSERT_EQ(dd->createSurface(d, target), gfx::kOk);
        // The description is reused, so the depth buffer gets the width and height of the target.
        // It is attached before the device is created, so the device finds it on its target from
        // the start.
        if (withZ) {
            d.pixelFormat = gfx::PixelFormat::zBuffer24();
            d.caps = gfx::kCapsZBuffer;
            ASSERT_EQ(dd->createSurface(d, zBuffer), gfx::kOk);
            ASSERT_EQ(target->addAttachedSurface(zBuffer), gfx::kOk);
        }
        // Culling goes off so that tests can list corners in either winding, and lighting goes off
        // because the vertices bring their own colours.
        ASSERT_EQ(d3d->createDevice(g3::rasteriserGuid(), target, device), gfx::kOk);
        device->setRenderState(g3::kRsCullMode, g3::kCullNone);
        device->setRenderState(g3::kRsLighting, 0);
        ASSERT_EQ(device->beginScene(), gfx::kOk);
    }

    // Takes the texels row by row from the top, and argb must hold at least w × h of them. It
    // checks with EXPECT because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    std::shared_ptr<gfx::Surface> makeTexture(std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& argb) {
        gfx::SurfaceDesc d;
        d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
        d.width = w;
        d.height = h;
        d.pixelFormat = gfx::PixelFormat::argb8888();
        d.caps = gfx::kCapsTexture;
        std::shared_ptr<gfx::Surface> t;
        EXPECT_EQ(dd->createSurface(d, t), gfx::kOk);
        gfx::LockedArea a;
        EXPECT_EQ(t->lock(nullptr, 0, a), gfx::kOk);
        // Copied row by row because the pitch of a surface may be larger than the 4 × w bytes of
        // its texels.
        for (std::int32_t y = 0; y < h; ++y) std::memcpy(a.bits + y * a.pitch, &argb[y * w], 4 * w);
        t->unlock();
        return t;
    }

    // Returns the pixel as ARGB whatever the target's format. A target without alpha reads as
    // opaque, so an untouched black pixel is 0xFF000000 and not 0.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) {
        gfx::LockedArea a;
        // Locking just this pixel makes a.bits point straight at it, so no pitch arithmetic is
        // needed. The right and bottom of the rectangle are exclusive.
        const gfx::Rect r{x, y, x + 1, y + 1};
        EXPECT_EQ(target->lock(&r, 0, a), gfx::kOk);
        // Starts at zero because a 16-bit target fills only two of the four bytes.
        std::uint32_t v = 0;
        std::memcpy(&v, a.bits, gfx::bytesPerPixel(target->kind()));
        target->unlock();
        return gfx::unpackPixel(target->kind(), v);
    }

    // Makes stage 0 pass the diffuse colour and alpha through, so that a texture has no say. The
    // colour itself is only remembered here; it reaches the device in the vertices that triangle()
    // or a test builds from colour_, so call this before building them.
    void flatColour(std::uint32_t colour) {
        device->setTextureStageState(0, g3::kTssColorOp, g3::kTopSelectArg1);
        device->setTextureStageState(0, g3::kTssColorArg1, g3::kTaDiffuse);
        device->setTextureStageState(0, g3::kTssAlphaOp, g3::kTopSelectArg1);
        device->setTextureStageState(0, g3::kTssAlphaArg1, g3::kTaDiffuse);
        colour_ = colour;
    }

    // Draws one triangle of a single colour and depth under the current state. ASSERT_EQ leaves
    // only this helper when it fails, so the calling test goes on and still reports its own
    // checks.
    void triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
        const FlatVertex v[3] = {
            {x0, y0, 0.5f, 2.0f, colour_}, {x1, y1, 0.5f, 2.0f, colour_}, {x2, y2, 0.5f, 2.0f, colour_}};
        ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, v, 3, 0), gfx::kOk);
    }

    // Also the bound of the loops that scan the whole target, and the measure for the random
    // coordinates that are meant to fall off its edges.
    static constexpr std::int32_t kSide = 32;
    std::shared_ptr<gfx::DirectDraw> dd;
    std::shared_ptr<g3::Direct3D> d3d;
    std::shared_ptr<gfx::Surface> target, zBuffer;
    std::shared_ptr<g3::Device> device;
    std::uint32_t colour_ = 0xFFFFFFFF;
};

TEST_F(Gfx3dTest, enumerationOffersTheHardwareRasteriserAndItsFormats) {
    std::vector<g3::DeviceInfo> devices;
    // The callback's true asks for the next entry; the comma expression stores the entry first and
    // then yields that true.
    d3d->enumDevices([&](const g3::DeviceInfo& i) { return devices.push_back(i), true; });
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].desc.devCaps & g3::kDevCapsHwRasterization);
    EXPECT_TRUE(devices[0].desc.devCaps & g3::kDevCapsFloatTLVertex);
    EXPECT_EQ(devices[0].desc.maxSimultaneousTextures, 2);
    std::vector<gfx::PixelFormat> z;
    d3d->enumZBufferFormats(g3::rasteriserGuid(), [&](const gfx::PixelFormat& f) { return z.push_back(f), true; });
    ASSERT_FALSE(z.empty());
    EXPECT_EQ(z[0].flags, gfx::kPfZBuffer);
    int formats = 0;
    device->enumTextureFormats([&](const gfx::PixelFormat& f) {
        EXPECT_NE(gfx::kindOf(f), gfx::PixelKind::Unknown);
        return ++formats, true;
    });
    // An exact count: offering another texture format, or dropping one, must change this number
    // too.
    EXPECT_EQ(formats, 6);

    // Direct3D is refused in two cases: for an object created at the DirectDraw3 level, and for a
    // good one while the hook is set. The hook comes last because dd cannot hand out Direct3D
    // after it.
    std::shared_ptr<gfx::DirectDraw> old;
    ASSERT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw3, old), gfx::kOk);
    std::shared_ptr<g3::Direct3D> none;
    EXPECT_EQ(g3::queryDirect3D(old, none), gfx::kErrNoInterface);
    g3::hooks().refuseDirect3D = true;
    EXPECT_EQ(g3::queryDirect3D(dd, none), gfx::kErrNoInterface);
}

TEST_F(Gfx3dTest, sceneBracketsAndBadCallsFail) {
    // Only the results of the calls are checked here, so the colours and the depth do not matter.
    const FlatVertex v[3] = {{0, 0, 0, 1, 0}, {4, 0, 0, 1, 0}, {0, 4, 0, 1, 0}};
    // SetUp has already opened a scene, so a second beginScene without an endScene between them
    // must fail.
    EXPECT_EQ(device->beginScene(), g3::kErrSceneInScene);
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, g3::kFvfXyz | g3::kFvfDiffuse, v, 3, 0),
              g3::kErrInvalidVertexFormat);
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    const std::uint16_t indices[3] = {0, 1, 3};
    EXPECT_EQ(device->drawIndexedPrimitive(g3::kTriangleList, kFlatFvf, v, 3, indices, 3, 0), g3::kErrInvalidIndex);
    // Closes the scene that SetUp opened. From here a valid draw and another endScene both fail
    // for want of a scene.
    EXPECT_EQ(device->endScene(), gfx::kOk);
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, v, 3, 0), g3::kErrSceneNotInScene);
    EXPECT_EQ(device->endScene(), g3::kErrSceneNotInScene);
}

TEST_F(Gfx3dTest, topLeftRuleCoversExactlyTheSquaresPixels) {
    flatColour(0xFFFFFFFF);
    // The two triangles form the rectangle from (2, 2) to (6, 5) and share its diagonal. Samples
    // lie on whole coordinates, so the borders run right through them: those on the top and left
    // count, those at x = 6 and y = 5 do not. That leaves 4 × 3 pixels.
    triangle(2, 2, 6, 2, 2, 5);
    triangle(6, 2, 6, 5, 2, 5);
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
            EXPECT_EQ(pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(Gfx3dTest, sharedEdgesAreDrawnOnce) {
    // Fans of triangles around an off-grid centre, added together: any pixel drawn twice shows 2 × 0x20.
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    // One plus one makes the blend a plain sum, so a pixel records how many times it was drawn.
    device->setRenderState(g3::kRsSrcBlend, g3::kBlendOne);
    device->setRenderState(g3::kRsDestBlend, g3::kBlendOne);
    flatColour(0xFF202020);
    const float cx = 15.37f, cy = 14.81f;
    const float ring[][2] = {{3.0f, 3.5f},   {16.0f, 1.25f},  {29.9f, 4.0f}, {30.5f, 16.0f},
                             {28.0f, 29.5f}, {15.5f, 30.75f}, {2.5f, 27.0f}, {1.0f, 15.5f}};
    for (int i = 0; i < 8; ++i) {
        const auto& p = ring[i];
        // The modulo joins the last point of the ring to the first; without it one wedge would
        // stay open.
        const auto& q = ring[(i + 1) % 8];
        triangle(cx, cy, p[0], p[1], q[0], q[1]);
    }
    int covered = 0;
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            const std::uint32_t p = pixel(x, y);
            // Untouched is 0 and drawn once is 0x20 in each channel. A pixel claimed by two
            // neighbours would show 0x40 and fail.
            ASSERT_TRUE(p == 0xFF000000u || p == 0xFF202020u) << x << "," << y << " " << std::hex << p;
            covered += p == 0xFF202020u;
        }
    }
    // Keeps the test from passing when little or nothing is drawn. The ring encloses about 748
    // pixels, so 500 leaves plenty of room.
    EXPECT_GT(covered, 500);
    // The centre pixel is covered exactly once too.
    EXPECT_EQ(pixel(15, 15), 0xFF202020u);
}

TEST_F(Gfx3dTest, stripsAndFansShareEdgesLikeLists) {
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    device->setRenderState(g3::kRsSrcBlend, g3::kBlendOne);
    device->setRenderState(g3::kRsDestBlend, g3::kBlendOne);
    flatColour(0xFF404040);
    // Five vertices make three strip triangles: 0 1 2 and 1 2 3 fill the rectangle, and 2 3 4
    // hangs below it.
    const FlatVertex strip[5] = {{1.5f, 1.5f, 0, 1, colour_},
                                 {10.2f, 1.5f, 0, 1, colour_},
                                 {1.5f, 9.7f, 0, 1, colour_},
                                 {10.2f, 9.7f, 0, 1, colour_},
                                 {1.5f, 20.1f, 0, 1, colour_}};
    ASSERT_EQ(device->drawPrimitive(g3::kTriangleStrip, kFlatFvf, strip, 5, 0), gfx::kOk);
    // Around the rectangle's corners: the fan draws 0 1 3 and 0 3 2, which share the diagonal from
    // 0 to 3.
    const std::uint16_t fan[4] = {0, 1, 3, 2};
    // Needed before the fan, because blending adds: on top of the strip its pixels would come out
    // as 0x80 instead of 0x40.
    device->clear(0, nullptr, g3::kClearTarget, 0, 0, 0);
    ASSERT_EQ(device->drawIndexedPrimitive(g3::kTriangleFan, kFlatFvf, strip, 5, fan, 4, 0), gfx::kOk);
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            // The whole coordinates between 1.5 and 10.2 are 2 to 10, and those between 1.5 and
            // 9.7 are 2 to 9. A gap or a double draw along the diagonal would break the single
            // value.
            const bool inside = x >= 2 && x <= 10 && y >= 2 && y <= 9;
            ASSERT_EQ(pixel(x, y), inside ? 0xFF404040u : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(Gfx3dTest, stripsAndFansDrawWhatTheirTrianglesDrawOneByOne) {
    // Each vertex is decoded once for all the triangles that share it: a
    // strip or fan of random corners, some far or broken, must leave the
    // pixels that drawing its triangles one list at a time leaves.
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    device->setRenderState(g3::kRsSrcBlend, g3::kBlendOne);
    device->setRenderState(g3::kRsDestBlend, g3::kBlendOne);
    device->setRenderState(g3::kRsShadeMode, g3::kShadeGouraud);
    device->setTextureStageState(0, g3::kTssColorOp, g3::kTopSelectArg1);
    device->setTextureStageState(0, g3::kTssColorArg1, g3::kTaDiffuse);
    std::uint32_t seed = 99;
    // A linear congruential generator modulo 2 to the 32nd. The low bits of such a generator
    // repeat quickly, the lowest simply alternating, so eight bits are shifted out before callers
    // take small remainders.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Reads the whole target through pixel(), so two draws can be compared as vectors.
    const auto frame = [&] {
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < kSide; ++y) {
            for (std::int32_t x = 0; x < kSide; ++x) pixels.push_back(pixel(x, y));
        }
        return pixels;
    };
    for (const std::uint32_t type : {g3::kTriangleStrip, g3::kTriangleFan}) {
        for (int round = 0; round < 20; ++round) {
            // Three to eight vertices, which make one to six triangles.
            std::vector<FlatVertex> v(3 + next() % 6);
            for (FlatVertex& p : v) {
                // Coordinates run from -4.0 to 35.9, past the target on all sides. Channels stay
                // at or below 0x3F, so four layers add up to at most 252 and an extra or missing
                // one still shows. Braces evaluate left to right, which keeps the random sequence
                // the same everywhere.
                p = {static_cast<float>(next() % 400) / 10.0f - 4.0f, static_cast<float>(next() % 400) / 10.0f - 4.0f,
                     0.5f, 2.0f, 0xFF000000u | (next() & 0x3F3F3F)};
                // About one vertex in eight is not a number or far away. The triangles that use it
                // must drop out of the strip or fan just as they do alone, and their neighbours
                // must still be drawn.
                if (next() % 8 == 0) p.x = next() % 2 == 0 ? nan : 1e9f;
            }
            std::vector<std::uint16_t> order(v.size());
            // Indices may repeat, so triangles with two equal corners and no area turn up as well.
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint16_t>(next() % v.size());
            const auto count = static_cast<std::uint32_t>(v.size());
            for (const bool indexed : {false, true}) {
                // The vertex at place i of the draw order, with or without indices. The one-by-one
                // loop reads through it, so both ways of drawing see the same corners.
                const auto at = [&](std::uint32_t i) { return indexed ? v[order[i]] : v[i]; };
                device->clear(0, nullptr, g3::kClearTarget, 0, 0, 0);
                if (indexed) {
                    ASSERT_EQ(device->drawIndexedPrimitive(type, kFlatFvf, v.data(), count, order.data(), count, 0),
                              gfx::kOk);
                } else {
                    ASSERT_EQ(device->drawPrimitive(type, kFlatFvf, v.data(), count, 0), gfx::kOk);
                }
                const std::vector<std::uint32_t> shared = frame();
                device->clear(0, nullptr, g3::kClearTarget, 0, 0, 0);
                // count vertices make count - 2 triangles, whether strip or fan. Writing the bound
                // as i + 2 < count avoids a subtraction on an unsigned number.
                for (std::uint32_t i = 0; i + 2 < count; ++i) {
                    // A strip's odd triangles wind the other way; culling is off.
                    const FlatVertex one[3] = {type == g3::kTriangleFan ? at(0) : at(i), at(i + 1), at(i + 2)};
                    ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, one, 3, 0), gfx::kOk);
                }
                ASSERT_EQ(frame(), shared) << (type == g3::kTriangleFan ? "fan" : "strip") << " round " << round
                                           << (indexed ? " indexed" : "");
            }
        }
    }
}

TEST_F(Gfx3dTest, texturedStripsAndFansDrawnAgainLeaveWhatTheirTrianglesLeave) {
    // Map tiles' halves: strips of five over a texture with see-through
    // texels, blended, alpha-tested, over a cleared depth, drawn again and
    // again (their samples kept after the first) at places in and across the
    // target's edges, and fans of their corners; each must leave what its
    // triangles drawn one at a time leave.
    std::uint32_t seed = 4242;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    constexpr std::int32_t kWidth = 10, kHeight = 12;
    std::vector<std::uint32_t> texels(kWidth * kHeight);
    for (std::uint32_t& t : texels) {
        // About a third of the texels are fully transparent, a third opaque and the rest
        // arbitrary, so the alpha test, the plain copy and the real blend are all met in one draw.
        const std::uint32_t alpha = next() % 3 == 0 ? 0 : next() % 2 == 0 ? 255 : next() & 0xFF;
        t = (alpha << 24) | (next() & 0xFFFFFF);
    }
    const std::shared_ptr<gfx::Surface> texture = makeTexture(kWidth, kHeight, texels);
    // The draws lie at depth 0.01 over a buffer cleared to 0.999, so the depth test runs but
    // rejects nothing. With depth writes off, the triangles of one draw cannot hide each other.
    device->setRenderState(g3::kRsZEnable, 1);
    device->setRenderState(g3::kRsZFunc, g3::kCmpLess);
    device->setRenderState(g3::kRsZWriteEnable, 0);
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    device->setRenderState(g3::kRsSrcBlend, g3::kBlendSrcAlpha);
    device->setRenderState(g3::kRsDestBlend, g3::kBlendInvSrcAlpha);
    device->setRenderState(g3::kRsAlphaTestEnable, 1);
    device->setRenderState(g3::kRsAlphaFunc, g3::kCmpGreater);
    device->setTextureStageState(0, g3::kTssColorOp, g3::kTopModulate);
    device->setTextureStageState(0, g3::kTssColorArg1, g3::kTaTexture);
    device->setTextureStageState(0, g3::kTssColorArg2, g3::kTaDiffuse);
    device->setTextureStageState(0, g3::kTssAlphaOp, g3::kTopModulate);
    device->setTextureStageState(0, g3::kTssAlphaArg1, g3::kTaTexture);
    device->setTextureStageState(0, g3::kTssAlphaArg2, g3::kTaDiffuse);
    device->setTextureStageState(0, g3::kTssMinFilter, g3::kFilterPoint);
    device->setTextureStageState(0, g3::kTssMagFilter, g3::kFilterLinear);
    device->setTexture(0, texture);
    // Compares raw bytes instead of using pixel(), so the byte that an Xrgb target does not show
    // must match too. Only kSide × 4 bytes of each row are taken, leaving out any padding in the
    // pitch.
    const auto frame = [&] {
        gfx::LockedArea a;
        EXPECT_EQ(target->lock(nullptr, 0, a), gfx::kOk);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kSide) * kSide * 4);
        for (std::int32_t y = 0; y < kSide; ++y) std::memcpy(&bytes[y * kSide * 4], a.bits + y * a.pitch, kSide * 4);
        target->unlock();
        return bytes;
    };
    // Run before every draw to be compared, because blending depends on what is already there. The
    // background is not black, so a wrong weight for the destination shows.
    const auto start = [&] {
        device->clear(0, nullptr, g3::kClearTarget | g3::kClearZBuffer, 0xFF203040u, 0.999f, 0);
    };
    for (int round = 0; round < 40; ++round) {
        // Either 0.05 or 0. With 0.05 the left edge lies at atX - 0.55 while the right stays at
        // atX + 9.5, so texels and pixels no longer match one to one.
        const float half = 0.5f / static_cast<float>(kWidth) * (next() % 2 == 0 ? 1.0f : 0.0f);
        const bool white = next() % 2 == 0, fan = next() % 4 == 0;
        const std::uint32_t tint = white ? 0xFFFFFFFFu : 0xFF000000u | (next() & 0xFFFFFF);
        // Whole positions from -8 to 31. At -8 only the last columns or rows of the 10 by 12 tile
        // reach the target, and at 31 only the first ones do.
        const float atX = static_cast<float>(next() % 40) - 8.0f, atY = static_cast<float>(next() % 40) - 8.0f;
        const float x0 = atX - 0.5f - half, y0 = atY - 0.5f - half, w = kWidth + half, h = kHeight + half;
        // Draws one half of the tile, from its left or right edge to the middle, with u running
        // from 0 or 1 to 0.5. The two halves wind in opposite directions.
        const bool leftHalf = next() % 2 == 0;
        const float edge = leftHalf ? x0 : x0 + w, uEdge = leftHalf ? 0.0f : 1.0f;
        // Strip order, or around the rectangle for a fan.
        std::vector<TexturedVertex> v = {{edge, y0, 0.01f, 100.0f, tint, uEdge, 0.0f},
                                         {x0 + w / 2, y0, 0.01f, 100.0f, tint, 0.5f, 0.0f},
                                         {edge, y0 + h / 2, 0.01f, 100.0f, tint, uEdge, 0.5f},
                                         {x0 + w / 2, y0 + h, 0.01f, 100.0f, tint, 0.5f, 1.0f},
                                         {edge, y0 + h, 0.01f, 100.0f, tint, uEdge, 1.0f}};
        // The corners in order around the half tile. The fan's last triangle, from the old v[0],
        // v[4] and v[2], has all its corners on the same vertical edge, so it has no area and must
        // add nothing. The list copies the vertices before v is overwritten, so reading v here is
        // fine.
        if (fan) v = {v[0], v[1], v[3], v[4], v[2]};
        const auto count = static_cast<std::uint32_t>(v.size());
        const std::uint32_t type = fan ? g3::kTriangleFan : g3::kTriangleStrip;
        start();
        // The reference: the same corners as separate lists. A fan keeps its first vertex in every
        // triangle, while a strip moves along by one.
        for (std::uint32_t i = 0; i + 2 < count; ++i) {
            const TexturedVertex one[3] = {fan ? v[0] : v[i], v[i + 1], v[i + 2]};
            ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, one, 3, 0), gfx::kOk);
        }
        const std::vector<std::uint8_t> expected = frame();
        // The later passes repeat exactly the same draw, so that a result built from kept samples
        // is compared as well as the first one.
        for (int again = 0; again < 3; ++again) {
            start();
            ASSERT_EQ(device->drawPrimitive(type, kTexturedFvf, v.data(), count, 0), gfx::kOk);
            ASSERT_EQ(frame(), expected) << "round " << round << " draw " << again;
        }
    }
    // Draws under unchanged state check it once: a change still refuses them.
    const TexturedVertex v[3] = {{0, 0, 0.5f, 2, 0xFFFFFFFFu, 0, 0}, {4, 0, 0.5f, 2, 0xFFFFFFFFu, 1, 0},
                                 {0, 4, 0.5f, 2, 0xFFFFFFFFu, 0, 1}};
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, v, 3, 0), gfx::kOk);
    // The good draw just before is what gives this meaning: a device that remembers that its state
    // passed must forget it when a state changes, and pass again once the state is back.
    device->setRenderState(g3::kRsFogEnable, 1);
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, v, 3, 0), g3::kErrUnsupportedState);
    device->setRenderState(g3::kRsFogEnable, 0);
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, v, 3, 0), gfx::kOk);
    device->setTextureStageState(0, g3::kTssMagFilter, 5);
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, v, 3, 0), g3::kErrUnsupportedState);
    device->setTextureStageState(0, g3::kTssMagFilter, g3::kFilterLinear);

    // Swapping textures: another of a drawn kind changes nothing checked, one
    // of a kind the rasteriser cannot read refuses, and each way back draws.
    const auto surfaceOf = [&](const gfx::PixelFormat& format) {
        gfx::SurfaceDesc d;
        d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
        d.width = d.height = 4;
        d.pixelFormat = format;
        d.caps = gfx::kCapsTexture;
        std::shared_ptr<gfx::Surface> t;
        EXPECT_EQ(dd->createSurface(d, t), gfx::kOk);
        return t;
    };
    // The order is the test. Two rgb888 textures in a row show that a refusal holds for another
    // texture of the same kind. Those before and after a null texture show that taking the texture
    // away clears the refusal and that setting one brings it back.
    const struct {
        std::shared_ptr<gfx::Surface> texture;
        gfx::Result result;
    } swaps[] = {{makeTexture(2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00u)), gfx::kOk},
                 {surfaceOf(gfx::PixelFormat::rgb565()), gfx::kOk},
                 {surfaceOf(gfx::PixelFormat::rgb888()), g3::kErrUnsupportedState},
                 {surfaceOf(gfx::PixelFormat::rgb888()), g3::kErrUnsupportedState},
                 {surfaceOf(gfx::PixelFormat::argb4444()), gfx::kOk},
                 {nullptr, gfx::kOk},
                 {surfaceOf(gfx::PixelFormat::rgb888()), g3::kErrUnsupportedState},
                 {nullptr, gfx::kOk}};
    int step = 0;
    for (const auto& swap : swaps) {
        device->setTexture(0, swap.texture);
        EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, v, 3, 0), swap.result) << "swap " << step;
        ++step;
    }
}

TEST_F(Gfx3dTest, cullingFollowsWindingAndStripParity) {
    flatColour(0xFFFFFFFF);
    device->setRenderState(g3::kRsCullMode, g3::kCullCCW);
    triangle(1, 1, 9, 1, 1, 9);     // clockwise on screen: kept
    triangle(20, 1, 20, 9, 28, 1);  // counter-clockwise: culled
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(21, 2), 0xFF000000u);
    // The triangle culled a moment ago is drawn again unchanged; only the mode differs, so the
    // winding must be what decides.
    device->setRenderState(g3::kRsCullMode, g3::kCullCW);
    triangle(20, 1, 20, 9, 28, 1);
    EXPECT_EQ(pixel(21, 2), 0xFFFFFFFFu);
}

TEST_F(Gfx3dTest, gouraudAndFlatShading) {
    device->setTextureStageState(0, g3::kTssColorOp, g3::kTopSelectArg1);
    device->setTextureStageState(0, g3::kTssColorArg1, g3::kTaDiffuse);
    // The legs are 16 long, so pixel 8 is exactly halfway: 255 × 8 / 16 = 127.5, which is stored
    // as 0x80.
    const FlatVertex v[3] = {{0, 0, 0, 1, 0xFFFF0000}, {16, 0, 0, 1, 0xFF0000FF}, {0, 16, 0, 1, 0xFF00FF00}};
    ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, v, 3, 0), gfx::kOk);
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(8, 0), 0xFF800080u);  // halfway from red to blue, rounded
    EXPECT_EQ(pixel(0, 8), 0xFF808000u);
    // Flat shading takes the colour of the triangle's first vertex, so both halfway pixels turn
    // the red of v[0].
    device->setRenderState(g3::kRsShadeMode, g3::kShadeFlat);
    ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, v, 3, 0), gfx::kOk);
    EXPECT_EQ(pixel(8, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(0, 8), 0xFFFF0000u);
}

TEST_F(Gfx3dTest, pointAndLinearFilteringSampleTexelCentres) {
    // 2 × 1 texture, black then white, stretched over 8 pixels.
    auto tex = makeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device->setTexture(0, tex);
    device->setTextureStageState(0, g3::kTssColorOp, g3::kTopSelectArg1);
    device->setTextureStageState(0, g3::kTssColorArg1, g3::kTaTexture);
    // Clamping matters at the ends. Pixel 0 lies at s = -0.375, between texels -1 and 0; wrapped,
    // texel -1 would be the white one and lighten the pixel to about 96, where 0 is expected.
    device->setTextureStageState(0, g3::kTssAddressU, g3::kAddressClamp);
    // Pixel centres on whole coordinates: corners at -0.5 put pixel x at u = (x + 0.5) / 8.
    const TexturedVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                    {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                    {-0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                    {7.5f, 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    struct Case {
        std::uint32_t filter;
        std::uint8_t expected[8];
    };
    // Linear: texel space s = u × 2 − 0.5 = (x + 0.5) / 4 − 0.5; weights in 1/256, clamped at the ends.
    const Case cases[] = {
        {g3::kFilterPoint, {0, 0, 0, 0, 255, 255, 255, 255}},
        {g3::kFilterLinear, {0, 0, 32, 96, 159, 223, 255, 255}},
    };
    // Linear, pixel 3: s = 3.5 / 4 - 0.5 = 0.375, a weight of 96 / 256, and 255 × 96 / 256 = 95.6
    // gives 96. Pixel 4 has the weight 160 / 256, and 159.4 gives 159. Point: pixel 3 lies at
    // 0.875 in texel 0 and pixel 4 at 1.125 in texel 1.
    for (const Case& c : cases) {
        // Two texels spread over eight pixels is a magnification, so this is the filter that
        // applies.
        device->setTextureStageState(0, g3::kTssMagFilter, c.filter);
        ASSERT_EQ(device->drawPrimitive(g3::kTriangleStrip, kTexturedFvf, quad, 4, 0), gfx::kOk);
        for (std::int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel(x, 0) & 0xFF, c.expected[x]) << "filter " << c.filter << " x " << x;
        }
    }
}

TEST_F(Gfx3dTest, aTextureWrittenAgainIsSampledAnew) {
    // The same small quad drawn from one texture before and after a lock
    // writes it, and after a blit into it, three times each (the second
    // keeps the samples, the third reuses them): each draw shows the
    // texture's content at that time, not samples kept from before.
    std::vector<std::uint32_t> texels(8 * 8);
    // Each texel gets its own colour: the largest factor is 63, and 63 × 3 = 189 still fits its
    // byte, so no channel carries into the next.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
    auto tex = makeTexture(8, 8, texels);
    device->setTexture(0, tex);
    // The usual textured draw, the one whose samples may be kept.
    for (const std::uint32_t op : {g3::kTssColorOp, g3::kTssAlphaOp}) {
        device->setTextureStageState(0, op, g3::kTopModulate);
        // Relies on the numbering of the stage states, where the two arguments directly follow
        // their operation, for colour and for alpha alike.
        device->setTextureStageState(0, op + 1, g3::kTaTexture);
        device->setTextureStageState(0, op + 2, g3::kTaDiffuse);
    }
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    device->setRenderState(g3::kRsSrcBlend, g3::kBlendSrcAlpha);
    device->setRenderState(g3::kRsDestBlend, g3::kBlendInvSrcAlpha);
    // Eight texels over eight pixels: pixel (2, 2) has u = 0.5 / 8, the centre of texel 0. Each
    // pixel therefore shows exactly one texel, whichever filter is set.
    const TexturedVertex quad[4] = {{1.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                    {9.5f, 1.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                    {1.5f, 9.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                    {9.5f, 9.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    // Draws the quad three times, checks that the draws agree and returns the last one's pixels,
    // row by row in the order of the texels.
    const auto drawn = [&] {
        std::vector<std::uint32_t> out;
        for (int time = 0; time < 3; ++time) {
            // Black between the draws: each draw shows on its own.
            EXPECT_EQ(device->clear(0, nullptr, g3::kClearTarget, 0, 0.0f, 0), gfx::kOk);
            EXPECT_EQ(device->drawPrimitive(g3::kTriangleStrip, kTexturedFvf, quad, 4, 0), gfx::kOk);
            std::vector<std::uint32_t> pixels;
            for (std::int32_t y = 2; y < 10; ++y) {
                for (std::int32_t x = 2; x < 10; ++x) pixels.push_back(pixel(x, y) & 0xFFFFFF);
            }
            // The first draw has nothing to be compared with, as out is still empty.
            if (time > 0) {
                EXPECT_EQ(pixels, out) << "draw " << time;
            }
            out = pixels;
        }
        return out;
    };
    const std::vector<std::uint32_t> first = drawn();
    for (std::size_t i = 0; i < texels.size(); ++i) EXPECT_EQ(first[i], texels[i] & 0xFFFFFF) << i;

    gfx::LockedArea a;
    ASSERT_EQ(tex->lock(nullptr, 0, a), gfx::kOk);
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            // The new colours differ from the old ones and from each other: x × 16 + y is at most
            // 119, so it stays in the blue byte below the full green.
            const std::uint32_t c = 0xFF00FF00u | static_cast<std::uint32_t>(x * 16 + y);
            std::memcpy(a.bits + y * a.pitch + x * 4, &c, 4);
        }
    }
    tex->unlock();
    const std::vector<std::uint32_t> second = drawn();
    for (std::int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(second[i], 0x00FF00u | static_cast<std::uint32_t>(i % 8 * 16 + i / 8)) << i;

    // A second way to change a texture: the fill writes it without the caller locking it, and kept
    // samples must go stale all the same.
    const gfx::Rect all{0, 0, 8, 8};
    ASSERT_EQ(tex->blt(&all, nullptr, nullptr, gfx::kBltColorFill, 0xFF123456u), gfx::kOk);
    const std::vector<std::uint32_t> third = drawn();
    for (std::size_t i = 0; i < third.size(); ++i) EXPECT_EQ(third[i], 0x123456u) << i;
}

TEST_F(Gfx3dTest, depthClearsLeftPendingDrawAsClearsWrittenAtOnce) {
    // Random depth clears (whole, rectangles, with the colour or not) and
    // draws (depth test on or off, every function, writing depth or not,
    // lists, strips, lines and points) on two devices: one finds its clears
    // written when it next reads the depth, the other is made to write each
    // clear at once by reading the depth buffer. Both must leave the same
    // colour and depth bytes.
    struct Side {
        std::shared_ptr<gfx::Surface> target, zBuffer;
        std::shared_ptr<g3::Device> device;
    };
    Side sides[2];
    for (Side& side : sides) {
        // Both sides share dd but have their own surfaces and device. makeTarget overwrites the
        // members, so they are copied into the side before the next round.
        makeTarget(gfx::PixelFormat::xrgb8888(), true);
        side = {target, zBuffer, device};
    }
    std::uint32_t seed = 4321;
    // Returns a number from 0 to n - 1, so n must not be 0.
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // From -8 to 39.75 in steps of a quarter: off the target on all sides, and often on whole
    // coordinates, where the rules for edges decide.
    const auto coordinate = [&] { return static_cast<float>(next(48 * 4)) / 4.0f - 8.0f; };
    // Mostly a few depths, so that draws meet clears at their own depth too.
    const auto depthOf = [&] {
        return next(4) == 0 ? static_cast<float>(next(1000)) / 999.0f : static_cast<float>(next(5)) / 4.0f;
    };
    for (int step = 0; step < 4000; ++step) {
        // About three steps in ten clear and the others draw, so runs of several clears without a
        // draw between them occur too.
        const std::uint32_t roll = next(10);
        if (roll < 3) {
            std::vector<gfx::Rect> rects;
            // Zero clears the whole buffer and comes up five times in nine; otherwise there are
            // one or two rectangles.
            const std::uint32_t count = next(3) == 0 ? 0 : next(3);
            for (std::uint32_t i = 0; i < count; ++i) {
                // Right and bottom are at least one past left and top, so no rectangle is empty.
                // They can reach 63, well beyond the target, so the clear has to cut them to its
                // size.
                const auto l = static_cast<std::int32_t>(next(kSide)), t = static_cast<std::int32_t>(next(kSide));
                rects.push_back({l, t, l + 1 + static_cast<std::int32_t>(next(kSide)),
                                 t + 1 + static_cast<std::int32_t>(next(kSide))});
            }
            const std::uint32_t flags = g3::kClearZBuffer | (next(3) == 0 ? g3::kClearTarget : 0);
            const float z = depthOf();
            const std::uint32_t colour = next(1u << 24);
            for (int i = 0; i < 2; ++i) {
                ASSERT_EQ(sides[i].device->clear(count, count == 0 ? nullptr : rects.data(), flags, colour, z, 0),
                          gfx::kOk);
                // Locking the depth buffer is what forces the clear to be written, so it must
                // happen on one side only. On both, the two sides would take the same path and the
                // test would compare nothing.
                if (i == 1) {
                    gfx::LockedArea a;
                    ASSERT_EQ(sides[i].zBuffer->lock(nullptr, gfx::kLockReadOnly, a), gfx::kOk);
                    sides[i].zBuffer->unlock();
                }
            }
            continue;
        }
        // The depth test is on three times in four and writes one time in three. 1 + next(8)
        // reaches all eight comparison functions, numbered from 1.
        const std::uint32_t zEnable = next(4) != 0 ? 1 : 0, zWrite = next(3) == 0 ? 1 : 0,
                            zFunc = 1 + next(8);
        // Triangle lists appear twice in the list, so they are picked two times in five. The
        // temporary list lives to the end of the statement, long enough for the element to be
        // copied out.
        const std::uint32_t type = std::initializer_list<std::uint32_t>{
            g3::kTriangleList, g3::kTriangleList, g3::kTriangleStrip, g3::kLineList, g3::kPointList}
                                       .begin()[next(5)];
        // Three to six vertices, whatever the type, so lists of lines and triangles often have
        // some left over; the draw must accept that.
        std::vector<FlatVertex> v(3 + next(4));
        const float z = depthOf();
        for (FlatVertex& p : v) {
            // A vertex keeps the common depth two times in three, so triangles of a single depth
            // occur as well as sloping ones.
            p = {coordinate(), coordinate(), next(3) == 0 ? depthOf() : z, 1.0f,
                 0xFF000000u | next(1u << 24)};
        }
        for (Side& side : sides) {
            side.device->setRenderState(g3::kRsZEnable, zEnable);
            side.device->setRenderState(g3::kRsZWriteEnable, zWrite);
            side.device->setRenderState(g3::kRsZFunc, zFunc);
            ASSERT_EQ(side.device->drawPrimitive(type, kFlatFvf, v.data(), static_cast<std::uint32_t>(v.size()), 0),
                      gfx::kOk);
        }
        // The colours after every draw (reading them leaves the depth as it is).
        std::vector<std::uint8_t> colours[2];
        for (int i = 0; i < 2; ++i) {
            gfx::LockedArea a;
            ASSERT_EQ(sides[i].target->lock(nullptr, gfx::kLockReadOnly, a), gfx::kOk);
            colours[i].assign(a.bits, a.bits + static_cast<std::size_t>(a.pitch) * kSide);
            sides[i].target->unlock();
        }
        ASSERT_EQ(colours[0], colours[1]) << "step " << step;
    }
    // The depth is compared only here, after the last step. Reading it earlier would write out the
    // pending clears of the first side and undo the difference between the two.
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            const gfx::Rect r{x, y, x + 1, y + 1};
            std::uint32_t values[2][2] = {};
            for (int i = 0; i < 2; ++i) {
                for (int k = 0; k < 2; ++k) {
                    gfx::Surface& surface = k == 0 ? *sides[i].target : *sides[i].zBuffer;
                    gfx::LockedArea a;
                    ASSERT_EQ(surface.lock(&r, gfx::kLockReadOnly, a), gfx::kOk);
                    std::memcpy(&values[i][k], a.bits, 4);
                    surface.unlock();
                }
            }
            EXPECT_EQ(values[0][0], values[1][0]) << "colour at " << x << ", " << y;
            EXPECT_EQ(values[0][1], values[1][1]) << "depth at " << x << ", " << y;
        }
    }
}

TEST_F(Gfx3dTest, alphaTestAndDepthTest) {
    // The alpha is 0 and the test asks for more than 0, so no pixel passes, though the colour is
    // white.
    flatColour(0x00FFFFFF);
    device->setRenderState(g3::kRsAlphaTestEnable, 1);
    device->setRenderState(g3::kRsAlphaFunc, g3::kCmpGreater);
    device->setRenderState(g3::kRsAlphaRef, 0);
    triangle(0, 0, 8, 0, 0, 8);
    EXPECT_EQ(pixel(1, 1), 0xFF000000u);
    device->setRenderState(g3::kRsAlphaTestEnable, 0);

    // The depth buffer needs a known value before the test is switched on; 0.999 lets the first
    // draw pass the Less comparison.
    ASSERT_EQ(device->clear(0, nullptr, g3::kClearZBuffer | g3::kClearTarget, 0, 0.999f, 0), gfx::kOk);
    device->setRenderState(g3::kRsZEnable, 1);
    device->setRenderState(g3::kRsZFunc, g3::kCmpLess);
    device->setRenderState(g3::kRsZWriteEnable, 1);
    auto draw = [&](float z, std::uint32_t colour) {
        const FlatVertex v[3] = {{0, 0, z, 1, colour}, {8, 0, z, 1, colour}, {0, 8, z, 1, colour}};
        ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, v, 3, 0), gfx::kOk);
    };
    draw(0.5f, 0xFF0000FF);
    draw(0.7f, 0xFF00FF00);  // behind: hidden
    EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
    draw(0.1f, 0xFFFF0000);
    EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);
    // Depth writes off: a nearer draw shows, but leaves the depth alone.
    device->setRenderState(g3::kRsZWriteEnable, 0);
    // The stored depth is still 0.1, so 0.05 passes and then 0.07 passes too. Had 0.05 been
    // written, 0.07 would be hidden and the pixel would stay green.
    draw(0.05f, 0xFF00FF00);
    draw(0.07f, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFFFu);
    // The clear respects rectangles.
    const gfx::Rect r{0, 0, 1, 1};
    ASSERT_EQ(device->clear(1, &r, g3::kClearTarget, 0xFF123456, 0, 0), gfx::kOk);
    EXPECT_EQ(pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(pixel(1, 0), 0xFFFFFFFFu);
}

TEST_F(Gfx3dTest, validationAnswersForWhatIsImplemented) {
    // One state change and whether the device should accept it. A stage of 99 is only a marker
    // within this test that sends the value to setRenderState instead.
    struct Case {
        const char* what;
        std::uint32_t stage;  // 99: a render state
        std::uint32_t state;
        std::uint32_t value;
        bool valid;
    };
    const Case cases[] = {
        {"modulate", 0, g3::kTssColorOp, g3::kTopModulate, true},
        {"blend diffuse alpha", 0, g3::kTssColorOp, 12, false},
        {"specular argument", 0, g3::kTssColorArg1, g3::kTaSpecular, false},
        {"anisotropic filter", 0, g3::kTssMagFilter, 5, false},
        {"border addressing", 0, g3::kTssAddressU, 4, false},
        {"third stage", 2, g3::kTssColorOp, g3::kTopModulate, true},  // unused while stage 1 is off
        {"fog", 99, g3::kRsFogEnable, 1, false},
        {"wireframe", 99, g3::kRsFillMode, 2, false},
        {"both source alpha", 99, g3::kRsSrcBlend, 12, true},  // blending off: not used
        {"stencil", 99, g3::kRsStencilEnable, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old value is put back after the case, so that each case is judged alone on the
        // default state.
        std::uint32_t before;
        if (c.stage == 99) {
            before = device->renderState(c.state);
            device->setRenderState(c.state, c.value);
        } else {
            before = device->textureStageState(c.stage, c.state);
            device->setTextureStageState(c.stage, c.state, c.value);
        }
        // Starts at a value that is neither expected answer, so a call that leaves passes
        // unwritten is noticed on success and on failure.
        std::uint32_t passes = 7;
        EXPECT_EQ(device->validateDevice(&passes) == gfx::kOk, c.valid);
        EXPECT_EQ(passes, c.valid ? 1u : 0u);
        if (c.stage == 99) {
            device->setRenderState(c.state, before);
        } else {
            device->setTextureStageState(c.stage, c.state, before);
        }
    }
    // Two stages work; a third does not.
    device->setTextureStageState(1, g3::kTssColorOp, g3::kTopModulate);
    EXPECT_EQ(device->validateDevice(nullptr), gfx::kOk);
    // The same setting passed in the table above because stage 1 was off and ended the chain
    // there. With stage 1 on, stage 2 is reached and refused.
    device->setTextureStageState(2, g3::kTssColorOp, g3::kTopModulate);
    EXPECT_NE(device->validateDevice(nullptr), gfx::kOk);
    // An unimplemented state refuses to draw rather than draw something else.
    const FlatVertex v[3] = {{0, 0, 0, 1, 0}, {4, 0, 0, 1, 0}, {0, 4, 0, 1, 0}};
    EXPECT_EQ(device->drawPrimitive(g3::kTriangleList, kFlatFvf, v, 3, 0), g3::kErrUnsupportedState);
}

TEST_F(Gfx3dTest, traceRecordsCallsWhileOn) {
    // Made before tracing starts, so it must leave no entry.
    device->setRenderState(g3::kRsZEnable, 0);
    EXPECT_TRUE(device->trace().empty());
    device->setTracing(true);
    device->setRenderState(g3::kRsAlphaBlendEnable, 1);
    device->setTextureStageState(1, g3::kTssColorOp, g3::kTopDisable);
    device->setTexture(0, nullptr);
    device->validateDevice(nullptr);
    device->endScene();
    // The trace writes states and values as numbers: 27 is kRsAlphaBlendEnable, and 1 1 1 is stage
    // 1, kTssColorOp, kTopDisable. Wording, order and spacing are compared exactly.
    const std::vector<std::string> expected = {"setRenderState 27 1", "setTextureStageState 1 1 1", "setTexture 0 null",
                                               "validateDevice ok", "endScene"};
    EXPECT_EQ(device->trace(), expected);
    device->clearTrace();
    EXPECT_TRUE(device->trace().empty());
}

TEST_F(Gfx3dTest, linesIncludeTheLastPixelWhenAsked) {
    flatColour(0xFFFFFFFF);
    // Five columns to the right and two rows down: the line takes one pixel in each column from 1
    // to 6, hence the six lit pixels counted below.
    const FlatVertex line[2] = {{1, 1, 0, 1, colour_}, {6, 3, 0, 1, colour_}};
    ASSERT_EQ(device->drawPrimitive(g3::kLineList, kFlatFvf, line, 2, 0), gfx::kOk);
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(6, 3), 0xFFFFFFFFu);
    int lit = 0;
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) lit += pixel(x, y) == 0xFFFFFFFFu;
    }
    EXPECT_EQ(lit, 6);
    // Without this the last pixel of the first line would still be there and hide whether the
    // second one left it out.
    device->clear(0, nullptr, g3::kClearTarget, 0, 0, 0);
    device->setRenderState(g3::kRsLastPixel, 0);
    ASSERT_EQ(device->drawPrimitive(g3::kLineList, kFlatFvf, line, 2, 0), gfx::kOk);
    EXPECT_EQ(pixel(6, 3), 0xFF000000u);
}

TEST_F(Gfx3dTest, farAndBrokenVerticesAreSkippedWithoutHarm) {
    flatColour(0xFFFFFFFF);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Pixel (1, 1) would lie inside if the far corner were merely pulled in, so black shows that
    // the whole triangle is dropped.
    triangle(0, 0, 1e9f, 0, 0, 8);
    triangle(0, 0, nan, 0, 0, 8);
    EXPECT_EQ(pixel(1, 1), 0xFF000000u);
    // Huge texture coordinates are limited, not overflowed.
    auto tex = makeTexture(1, 1, {0xFF00FF00});
    device->setTexture(0, tex);
    // flatColour() set the operation to pass its first argument, so changing that argument is
    // enough to show the texture.
    device->setTextureStageState(0, g3::kTssColorArg1, g3::kTaTexture);
    // A texture of one texel gives green wherever the limited coordinates land, and the diffuse
    // colour is 0, so green can come only from the texture. The positions are sound, so unlike
    // above the triangle must be drawn.
    const TexturedVertex v[3] = {{0, 0, 0, 1, 0, -1e30f, 1e30f}, {8, 0, 0, 1, 0, nan, 0}, {0, 8, 0, 1, 0, 0, 0}};
    ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kTexturedFvf, v, 3, 0), gfx::kOk);
    EXPECT_EQ(pixel(1, 1), 0xFF00FF00u);
}

TEST_F(Gfx3dTest, sixteenBitTargetsAndDepth) {
    // Starts again from a new DirectDraw object, since SetUp has already made a 32-bit target with
    // a depth buffer and this test needs a 16-bit one without.
    gfx::resetForTests();
    ASSERT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw7, dd), gfx::kOk);
    ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
    ASSERT_EQ(g3::queryDirect3D(dd, d3d), gfx::kOk);
    makeTarget(gfx::PixelFormat::rgb565(), false);
    flatColour(0xFFFF8040);
    triangle(0, 0, 8, 0, 0, 8);
    // The expected value takes the same round trip through 5, 6 and 5 bits, because the low bits
    // are lost: 0x80 becomes 32 of 63 in green, and 0x40 becomes 8 of 31 in blue.
    EXPECT_EQ(pixel(1, 1),
              gfx::unpackPixel(gfx::PixelKind::Rgb565, gfx::packPixel(gfx::PixelKind::Rgb565, 0xFFFF8040)));
    // This target has no depth buffer attached, so asking to clear one is an error and is not
    // silently ignored.
    EXPECT_EQ(device->clear(0, nullptr, g3::kClearZBuffer, 0, 1, 0), gfx::kErrInvalidParams);
}

}  // namespace
