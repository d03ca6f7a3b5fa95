/*
 * Checks RenderStates on the rasterising Direct3D device: which render modes are accepted, what
 * they do to a pixel and which capabilities are read. Before a test runs, the fixture builds a 16
 * x 16 target with a device on it, gives the device to a Host and captures the capabilities. Tests
 * that select modes first probe them through the Host, which counts the scene calls and can
 * replace the end-scene result. The pixel test draws a triangle in every mode and compares one
 * pixel read back with expectedPixel, which works out the same combination in integer arithmetic.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/DirectX7_Render/RenderStates.h"

namespace gfx = platform::gfx;
namespace g3 = platform::gfx3d;

namespace {

// The member order is fixed by the vertex format below: position with rhw, diffuse colour, then
// two sets of texture coordinates. The device reads the array as raw memory, so a member added or
// moved here must be matched in the format.
struct DualVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u0, v0, u1, v1;
};
constexpr std::uint32_t kDualFvf = g3::kFvfXyzRhw | g3::kFvfDiffuse | g3::kFvfTex2;

// Passes scene calls on to the device and records them. The device must be set before a probe,
// since both scene calls use it unchecked for null.
class Host : public RenderStateHost {
public:
    void beginScene() override {
        ++begun;
        device->beginScene();
    }
    // The device's scene is ended in any case, so an overridden result does not leave it open. An
    // override of 0 means none.
    gfx::Result endScene() override {
        ++ended;
        const gfx::Result result = device->endScene();
        return endOverride != 0 ? endOverride : result;
    }
    std::shared_ptr<gfx::Surface> checkerTexture() override { return checker; }

    std::shared_ptr<g3::Device> device;
    std::shared_ptr<gfx::Surface> checker;
    int begun = 0, ended = 0;
    gfx::Result endOverride = 0;
};

class RenderStatesTest : public ::testing::Test {
protected:
    // The order matters: the global state is reset before anything is created, DirectDraw wants a
    // cooperative level before it creates surfaces, the device needs its target, and the
    // capabilities need the finished device.
    void SetUp() override {
        gfx::resetForTests();
        g3::resetForTests();
        ASSERT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw7, dd), gfx::kOk);
        ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
        ASSERT_EQ(g3::queryDirect3D(dd, d3d), gfx::kOk);
        gfx::SurfaceDesc d;
        d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
        d.width = d.height = 16;
        d.pixelFormat = gfx::PixelFormat::xrgb8888();
        // Direct3D renders only to a surface created with this capability.
        d.caps = gfx::kCaps3DDevice;
        ASSERT_EQ(dd->createSurface(d, target), gfx::kOk);
        ASSERT_EQ(d3d->createDevice(g3::rasteriserGuid(), target, device), gfx::kOk);
        host.device = device;
        gfx::DriverCaps caps;
        dd->getCaps(&caps, nullptr);
        states.captureCapabilities(caps, device->desc());
    }
    // Resets the global state again, since tests here change it, for example through the
    // validation hook.
    void TearDown() override {
        gfx::resetForTests();
        g3::resetForTests();
    }

    // A texture of a single texel, so the colour sampled does not depend on coordinates or
    // filtering. The format is 32 bits wide, which lets the colour word be copied in as it is.
    std::shared_ptr<gfx::Surface> texture(std::uint32_t argb) {
        gfx::SurfaceDesc d;
        d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat;
        d.width = d.height = 1;
        d.pixelFormat = gfx::PixelFormat::argb8888();
        d.caps = gfx::kCapsTexture;
        std::shared_ptr<gfx::Surface> t;
        EXPECT_EQ(dd->createSurface(d, t), gfx::kOk);
        gfx::LockedArea a;
        t->lock(nullptr, 0, a);
        std::memcpy(a.bits, &argb, 4);
        t->unlock();
        return t;
    }

    // Locks just the one pixel, so the area's first four bytes are the pixel asked for. The top
    // byte carries no colour in this format and is masked off.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) {
        gfx::LockedArea a;
        const gfx::Rect r{x, y, x + 1, y + 1};
        target->lock(&r, 0, a);
        std::uint32_t v;
        std::memcpy(&v, a.bits, 4);
        target->unlock();
        return v & 0xFFFFFF;
    }

    std::shared_ptr<gfx::DirectDraw> dd;
    std::shared_ptr<g3::Direct3D> d3d;
    std::shared_ptr<gfx::Surface> target;
    std::shared_ptr<g3::Device> device;
    Host host;
    RenderStates states;
};

// The reference: each mode's combination and blending written out from the mode table.
struct Rgba {
    // Channels from 0 to 255, kept as int so that products and sums fit before they are scaled or
    // clamped.
    int a, r, g, b;
};
// x * y / 255 rounded to the nearest whole number without floating point. For 240 and 144 the
// exact value is 135.53, and (69120 + 255) / 510 gives 136. Multiplying by 255 returns the other
// operand unchanged.
int mul(int x, int y) { return (2 * x * y + 255) / 510; }
Rgba mul(const Rgba& x, const Rgba& y) { return {mul(x.a, y.a), mul(x.r, y.r), mul(x.g, y.g), mul(x.b, y.b)}; }
Rgba fromWord(std::uint32_t v) {
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
            static_cast<int>(v & 255)};
}

// Takes the texel, the diffuse colour and the pixel already on the target, and returns the colour
// without alpha. It follows the device's order: stage 0 colour and alpha, stage 1 for modes 14 to
// 16, then blending.
std::uint32_t expectedPixel(int mode, const Rgba& t, const Rgba& d, const Rgba& dest) {
    const Rgba f = fromWord(0x80FFFFFF);
    Rgba c{};
    auto colour = [&](const Rgba& x) { c.r = x.r, c.g = x.g, c.b = x.b; };
    // Stage 0.
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 15:
        case 16:
            colour(t);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 14:
            colour(mul(t, d));
            break;
        case 10:
        case 11:
        case 13:
            colour(d);
            break;
        case 12:
            // The constant's colour channels are 255, so the product is the diffuse colour itself.
            // Its alpha is not used, as the next switch takes the texture's for this mode.
            colour(mul(f, d));
            break;
    }
    switch (mode) {
        case 3:
        case 7:
            c.a = mul(t.a, d.a);
            break;
        case 10:
        case 11:
        case 13:
            c.a = d.a;
            break;  // alpha off passes the diffuse alpha on
        default:
            c.a = t.a;
            break;
    }
    // Stage 1 of the dual modes (the same texture on both stages here).
    if (mode == 15) colour(mul(t, d));
    if (mode == 16) colour(t);
    // Modes 14 to 16 multiply the texture's alpha in a second time. They blend with factor one on
    // both sides, so this alpha does not show in the returned colour.
    if (mode >= 14) c.a = mul(t.a, c.a);
    // Blending.
    auto blend = [&](int sf, int df) {
        auto factor = [&](int code) { return code == 0 ? 0 : code == 1 ? 255 : code == 2 ? c.a : 255 - c.a; };
        // Sums past 255 saturate: in mode 4 blue is 240 + 112 = 352 and becomes 255.
        auto ch = [&](int s, int dst) { return std::min(255, mul(s, factor(sf)) + mul(dst, factor(df))); };
        // The new value is built completely before it is assigned, so the three channels are
        // computed from the old ones and the old alpha.
        c = {c.a, ch(c.r, dest.r), ch(c.g, dest.g), ch(c.b, dest.b)};
    };
    // Factor codes: 0 zero, 1 one, 2 source alpha, 3 inverse source alpha.
    switch (mode) {
        case 2:
        case 3:
        case 6:
        case 7:
        case 12:
        case 13:
            blend(2, 3);
            break;
        case 4:
        case 8:
        case 11:
        case 14:
        case 15:
        case 16:
            blend(1, 1);
            break;
        case 9:
            blend(2, 1);
            break;
        default:
            break;  // 1, 5 (one, zero) and 10 (off) give the source
    }
    return static_cast<std::uint32_t>((c.r << 16) | (c.g << 8) | c.b);
}

TEST_F(RenderStatesTest, everyModeCombinesAndBlendsAsTabled) {
    // The channels differ from each other, so swapped ones would show, and the texel and diffuse
    // alphas lie between 0 and 255, so both source and target count when blending by alpha.
    const std::uint32_t texel = 0xC08040F0, diffuse = 0x60FF2090, dest = 0x00305070;
    auto tex = texture(texel);
    host.checker = tex;
    ASSERT_EQ(states.probeRenderModes(host, *device), gfx::kOk);
    for (int mode = 1; mode <= kRenderModeCount; ++mode) ASSERT_TRUE(states.isAllowed(mode)) << mode;
    for (int mode = 1; mode <= kRenderModeCount; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(device->beginScene(), gfx::kOk);
        // Puts the states back to a common start, so a mode does not lean on what the one before
        // it set.
        states.initRenderState(*device);
        device->clear(0, nullptr, g3::kClearTarget, dest, 0, 0);
        device->setTexture(0, tex);
        // Stage 1 needs the texture too, for the modes that combine two stages.
        device->setTexture(1, tex);
        // setRenderMode answers true when it refuses a mode, so false is the success here.
        ASSERT_FALSE(states.setRenderMode(*device, mode));
        EXPECT_EQ(states.currentMode, mode);
        // The right angle lies at the origin with sides of 16, so pixel (2, 2) is well inside. The
        // diffuse colour is the same at all corners, which leaves nothing to interpolate, and rhw
        // 2 is 1 / 0.5.
        const DualVertex v[3] = {{0, 0, 0.5f, 2, diffuse, 0, 0, 0, 0},
                                 {16, 0, 0.5f, 2, diffuse, 1, 0, 1, 0},
                                 {0, 16, 0.5f, 2, diffuse, 0, 1, 0, 1}};
        ASSERT_EQ(device->drawPrimitive(g3::kTriangleList, kDualFvf, v, 3, 0), gfx::kOk);
        EXPECT_EQ(pixel(2, 2), expectedPixel(mode, fromWord(texel), fromWord(diffuse), fromWord(dest)));
        ASSERT_EQ(device->endScene(), gfx::kOk);
    }
}

TEST_F(RenderStatesTest, selectingModesSkipsRefusesAndResets) {
    ASSERT_EQ(states.probeRenderModes(host, *device), gfx::kOk);
    // The table is indexed from 0 while modes count from 1.
    states.allowed[kModeGtexAddAlpha - 1] = false;
    device->setTracing(true);
    EXPECT_FALSE(states.setRenderMode(*device, kModeGtexA));
    const std::size_t calls = device->trace().size();
    EXPECT_GT(calls, 0u);

    device->clearTrace();
    EXPECT_FALSE(states.setRenderMode(*device, kModeGtexA));
    EXPECT_TRUE(device->trace().empty()) << "the current mode again changes nothing";

    // A refused mode leaves both the current mode and the device as they were.
    EXPECT_TRUE(states.setRenderMode(*device, kModeGtexAddAlpha));
    EXPECT_EQ(states.currentMode, kModeGtexA);
    EXPECT_TRUE(device->trace().empty());

    // Mode 0 touches no device state. It only makes RenderStates forget its mode, so the next
    // selection cannot be skipped as a repeat.
    EXPECT_FALSE(states.setRenderMode(*device, 0));
    EXPECT_EQ(states.currentMode, 0);
    EXPECT_FALSE(states.setRenderMode(*device, 17));
    EXPECT_TRUE(device->trace().empty()) << "numbers outside 1..16 set nothing";
    EXPECT_FALSE(states.setRenderMode(*device, kModeGtexA));
    // The trace has stayed empty since it was cleared, so its size is the number of calls made by
    // this one selection.
    EXPECT_EQ(device->trace().size(), calls) << "after mode 0 every state of the mode is set again";
}

TEST_F(RenderStatesTest, aDeviceValidatingOnlyTwoModesProbesToThose) {
    // This device performs only "gtex A" (modulate, texture alpha, alpha blending) and "shade" (diffuse, no blending).
    g3::hooks().refuseValidation = [](const g3::Device& d) {
        const bool blend = d.renderState(g3::kRsAlphaBlendEnable) != 0;
        const std::uint32_t colourOp = d.textureStageState(0, g3::kTssColorOp);
        const std::uint32_t colourArg = d.textureStageState(0, g3::kTssColorArg1);
        const std::uint32_t alphaOp = d.textureStageState(0, g3::kTssAlphaOp);
        const bool stage1Off = d.textureStageState(1, g3::kTssColorOp) == g3::kTopDisable;
        // The alpha operation has to be part of the test: modes 6 and 7 in expectedPixel share
        // colour and blending and differ only in whether the diffuse alpha is multiplied in.
        const bool gtexA = blend && colourOp == g3::kTopModulate && colourArg == g3::kTaTexture &&
                           alphaOp == g3::kTopSelectArg1 &&
                           d.textureStageState(0, g3::kTssAlphaArg1) == g3::kTaTexture &&
                           d.renderState(g3::kRsSrcBlend) == g3::kBlendSrcAlpha &&
                           d.renderState(g3::kRsDestBlend) == g3::kBlendInvSrcAlpha && stage1Off;
        const bool shade = !blend && colourOp == g3::kTopSelectArg1 && colourArg == g3::kTaDiffuse &&
                           alphaOp == g3::kTopDisable && stage1Off;
        return !(gtexA || shade);
    };
    ASSERT_EQ(states.probeRenderModes(host, *device), gfx::kOk);
    for (int mode = 1; mode <= kRenderModeCount; ++mode) {
        EXPECT_EQ(states.isAllowed(mode), mode == kModeGtexA || mode == kModeShade) << mode;
    }
    // The first refusal comes while no mode is selected, the later ones while one is. Those must
    // leave the accepted mode current.
    EXPECT_TRUE(states.setRenderMode(*device, kModeGtexGA));
    EXPECT_FALSE(states.setRenderMode(*device, kModeGtexA));
    EXPECT_TRUE(states.setRenderMode(*device, kModeGtexAddAlpha));
    EXPECT_TRUE(states.setRenderMode(*device, kModeGtexAdd));
    EXPECT_EQ(states.currentMode, kModeGtexA);
}

TEST_F(RenderStatesTest, probeBracketsASceneAndBindsTheChecker) {
    host.checker = texture(0xFF000000);
    device->setTracing(true);
    ASSERT_EQ(states.probeRenderModes(host, *device), gfx::kOk);
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.ended, 1);
    const auto& trace = device->trace();
    ASSERT_FALSE(trace.empty());
    // The scene calls are the outermost ones, so the probe sets its states and validates inside
    // the scene.
    EXPECT_EQ(trace.front(), "beginScene");
    EXPECT_EQ(trace.back(), "endScene");
    EXPECT_NE(std::find(trace.begin(), trace.end(), "setTexture 1 texture"), trace.end());
    // One validation for each mode, none skipped and none repeated.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& line) { return line.rfind("validateDevice", 0) == 0; }),
              kRenderModeCount);
    // With no current mode, the first selection after a probe sets all its states instead of being
    // taken for a repeat.
    EXPECT_EQ(states.currentMode, 0);
    // The working state afterwards: no textures, stage 0 selects the texture, stage 1 off.
    EXPECT_EQ(device->textureStageState(0, g3::kTssAlphaOp), g3::kTopSelectArg1);
    EXPECT_EQ(device->textureStageState(1, g3::kTssColorOp), g3::kTopDisable);
    // The probe answers the display's end-scene result.
    host.endOverride = -42;
    EXPECT_EQ(states.probeRenderModes(host, *device), -42);
}

TEST_F(RenderStatesTest, capabilitiesComeFromDriverAndDevice) {
    EXPECT_TRUE(states.zBufferSurfaces);
    EXPECT_TRUE(states.allow256);
    EXPECT_FALSE(states.alphaPalette);
    EXPECT_EQ(states.maxTextureWidth, 2048);
    EXPECT_EQ(states.maxSimultaneousTextures, 2);
    EXPECT_TRUE(states.dualTexture);
    EXPECT_TRUE(states.alphaTest);
    EXPECT_TRUE(states.srcAlphaBlend && states.invSrcAlphaBlend);
    EXPECT_TRUE(states.magPoint && states.magLinear && states.minPoint && states.minLinear);
    EXPECT_FALSE(states.pow2Textures || states.squareTextures || states.zBufferlessHSR);

    // A copy of the real description with a few fields narrowed; the rest stays as the device
    // reports it.
    g3::DeviceDesc narrow = device->desc();
    narrow.maxSimultaneousTextures = 1;
    // A device that can compare alpha only with "always" cannot reject a pixel, which counts as
    // having no alpha test.
    narrow.triCaps.alphaCmpCaps = g3::kCmpCapsAlways;
    narrow.triCaps.textureCaps = g3::kTexCapsNonPow2Conditional | g3::kTexCapsAlphaPalette;
    // Stippled flat alpha is enough for alphaShading but not for alphaGouraudBlend.
    narrow.triCaps.shadeCaps = g3::kShadeCapsAlphaFlatStippled;
    RenderStates other;
    // The driver capabilities are left at their defaults, so zBufferSurfaces comes out false
    // below.
    other.captureCapabilities(gfx::DriverCaps{}, narrow);
    EXPECT_FALSE(other.dualTexture);
    EXPECT_FALSE(other.alphaTest);
    EXPECT_TRUE(other.pow2Textures);
    EXPECT_TRUE(other.alphaPalette);
    EXPECT_TRUE(other.alphaShading);
    EXPECT_FALSE(other.alphaGouraudBlend);
    EXPECT_FALSE(other.zBufferSurfaces);

    // Without alpha testing the initial state tests nothing.
    other.initRenderState(*device);
    EXPECT_EQ(device->renderState(g3::kRsAlphaTestEnable), 0u);
    EXPECT_EQ(device->renderState(g3::kRsAlphaFunc), g3::kCmpAlways);
    // Uses the same device again, so both alpha test states must be written back and not merely
    // left alone.
    states.initRenderState(*device);
    EXPECT_EQ(device->renderState(g3::kRsAlphaTestEnable), 1u);
    EXPECT_EQ(device->renderState(g3::kRsAlphaFunc), g3::kCmpGreater);
    EXPECT_EQ(device->renderState(g3::kRsAmbient), 0xFF202020u);
}

}  // namespace
