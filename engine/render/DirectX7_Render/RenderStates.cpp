/*
 * Sets the Direct3D device's texture stages and blending from a table of numbered render modes.
 * captureCapabilities comes first, since initRenderState reads alphaTest and probeRenderModes
 * reads dualTexture. The probe then applies each mode in turn, has the device validate it and
 * keeps the answer in allowed, which setRenderMode consults before it touches the device.
 * currentMode remembers the mode last set, so that setting it again costs nothing; 0 means no mode
 * is known to be set.
 */
#include "engine/render/DirectX7_Render/RenderStates.h"

namespace g3 = platform::gfx3d;
namespace gfx = platform::gfx;

namespace {

/// One side (colour or alpha) of a texture stage in a mode.
struct StageSide {
    std::uint32_t op;  // 0: left as it is
    // Both are ignored when the stage is disabled, and arg2 is sent for modulate only.
    std::uint32_t arg1, arg2;
};

struct ModeRow {
    StageSide colour0, alpha0;
    StageSide colour1, alpha1;
    // Stage 2 is written only when this is set; other rows leave it as it was.
    bool stage2Off;
    std::int32_t blend;  // 0 off (factors unchanged), 1 off with one/zero, 2 on
    std::uint32_t src, dest;
};

constexpr std::uint32_t T = g3::kTaTexture, D = g3::kTaDiffuse, C = g3::kTaCurrent, F = g3::kTaTFactor;
constexpr StageSide selectOf(std::uint32_t x) { return {g3::kTopSelectArg1, x, 0}; }
constexpr StageSide modulateOf(std::uint32_t x, std::uint32_t y) { return {g3::kTopModulate, x, y}; }
constexpr StageSide off{g3::kTopDisable, 0, 0};
constexpr std::uint32_t kOne = g3::kBlendOne, kZero = g3::kBlendZero, kSrcAlpha = g3::kBlendSrcAlpha,
                        kInvSrcAlpha = g3::kBlendInvSrcAlpha;
// Red, green and blue are full, so multiplying the diffuse colour by this factor leaves it as it
// is.
constexpr std::uint32_t kFalphaFactor = 0x80FFFFFF;

// The mode table: what each mode combines and how it blends.
constexpr ModeRow kModes[kRenderModeCount] = {
    /* 1 tex */ {selectOf(T), selectOf(T), off, off, false, 1, kOne, kZero},
    /* 2 tex A */ {selectOf(T), selectOf(T), off, off, false, 2, kSrcAlpha, kInvSrcAlpha},
    /* 3 tex gA */ {selectOf(T), modulateOf(T, D), off, off, false, 2, kSrcAlpha, kInvSrcAlpha},
    /* 4 tex add */ {selectOf(T), selectOf(T), off, off, false, 2, kOne, kOne},
    /* 5 gtex */ {modulateOf(T, D), selectOf(T), off, off, false, 1, kOne, kZero},
    /* 6 gtex A */ {modulateOf(T, D), selectOf(T), off, off, false, 2, kSrcAlpha, kInvSrcAlpha},
    /* 7 gtex gA */ {modulateOf(T, D), modulateOf(T, D), off, off, false, 2, kSrcAlpha, kInvSrcAlpha},
    /* 8 gtex add */ {modulateOf(T, D), selectOf(T), off, off, false, 2, kOne, kOne},
    /* 9 gtex add alpha */ {modulateOf(T, D), selectOf(T), off, off, false, 2, kSrcAlpha, kOne},
    /* 10 shade */ {selectOf(D), off, off, off, false, 0, 0, 0},
    /* 11 shade add */ {selectOf(D), off, off, off, false, 2, kOne, kOne},
    /* 12 shade falpha */ {modulateOf(F, D), selectOf(T), off, off, false, 2, kSrcAlpha, kInvSrcAlpha},
    /* 13 shade valpha */ {selectOf(D), selectOf(D), off, off, false, 2, kSrcAlpha, kInvSrcAlpha},
    /* 14 dual alpha v1 */ {modulateOf(T, D), selectOf(T), selectOf(C), modulateOf(T, C), false, 2, kOne, kOne},
    /* 15 dual alpha v2 */ {selectOf(T), selectOf(T), modulateOf(T, D), modulateOf(T, C), true, 2, kOne, kOne},
    /* 16 dual alpha v3 */ {selectOf(T), selectOf(T), selectOf(T), modulateOf(T, C), false, 2, kOne, kOne},
};

void setSide(g3::Device& device, std::uint32_t stage, bool alpha, const StageSide& side) {
    // The two arguments are addressed as opState + 1 and + 2, which relies on Direct3D numbering
    // them right after their operation: colour 1, 2, 3 and alpha 4, 5, 6.
    const std::uint32_t opState = alpha ? g3::kTssAlphaOp : g3::kTssColorOp;
    device.setTextureStageState(stage, opState, side.op);
    if (side.op == g3::kTopDisable) return;
    device.setTextureStageState(stage, opState + 1, side.arg1);
    if (side.op == g3::kTopModulate) device.setTextureStageState(stage, opState + 2, side.arg2);
}

bool has(std::uint32_t bits, std::uint32_t flag) { return (bits & flag) != 0; }

}  // namespace

bool RenderStates::isAllowed(std::int32_t mode) const {
    // The range tests come first so that a bad mode never indexes the array. Modes count from 1
    // and the array from 0: mode 1 reads allowed[0].
    return mode >= 1 && mode <= kRenderModeCount && allowed[static_cast<std::size_t>(mode - 1)];
}

void RenderStates::captureCapabilities(const gfx::DriverCaps& caps, const g3::DeviceDesc& desc) {
    const g3::PrimitiveCaps& tri = desc.triCaps;
    zBufferSurfaces = has(caps.surfaceCaps, gfx::kCapsZBuffer);
    no2DDuring3DScene = has(caps.caps2, gfx::kCaps2No2DDuring3DScene);
    alphaPalette = has(caps.paletteCaps, gfx::kPalCapsAlpha) || has(tri.textureCaps, g3::kTexCapsAlphaPalette);
    allow256 = has(caps.paletteCaps, gfx::kPalCapsAllow256);
    minTextureWidth = static_cast<std::int32_t>(desc.minTextureWidth);
    maxTextureWidth = static_cast<std::int32_t>(desc.maxTextureWidth);
    minTextureHeight = static_cast<std::int32_t>(desc.minTextureHeight);
    maxTextureHeight = static_cast<std::int32_t>(desc.maxTextureHeight);
    maxTextureAspectRatio = static_cast<std::int32_t>(desc.maxTextureAspectRatio);
    maxSimultaneousTextures = desc.maxSimultaneousTextures;
    dualTexture = maxSimultaneousTextures > 1;
    zBufferlessHSR = has(tri.rasterCaps, g3::kRasterCapsZBufferlessHsr);
    fogTable = has(tri.rasterCaps, g3::kRasterCapsFogTable);
    fogVertex = has(tri.rasterCaps, g3::kRasterCapsFogVertex);
    // A device that takes other sizes only under conditions counts as needing powers of two as
    // well.
    pow2Textures = has(tri.textureCaps, g3::kTexCapsPow2) || has(tri.textureCaps, g3::kTexCapsNonPow2Conditional);
    squareTextures = has(tri.textureCaps, g3::kTexCapsSquareOnly);
    cullNone = has(tri.miscCaps, g3::kMiscCapsCullNone);
    cullCW = has(tri.miscCaps, g3::kMiscCapsCullCW);
    cullCCW = has(tri.miscCaps, g3::kMiscCapsCullCCW);
    // Each factor is looked up only on the side where the mode table uses it: source alpha as
    // source, its inverse as destination.
    srcAlphaBlend = has(tri.srcBlendCaps, g3::kBlendCapsSrcAlpha);
    invSrcAlphaBlend = has(tri.destBlendCaps, g3::kBlendCapsInvSrcAlpha);
    alphaShading = has(tri.shadeCaps, g3::kShadeCapsAlphaFlatBlend | g3::kShadeCapsAlphaFlatStippled |
                                          g3::kShadeCapsAlphaGouraudBlend | g3::kShadeCapsAlphaGouraudStippled);
    alphaGouraudBlend = has(tri.shadeCaps, g3::kShadeCapsAlphaGouraudBlend);
    colourGouraudRGB = has(tri.shadeCaps, g3::kShadeCapsColorGouraudRgb);
    colourGouraudMono = has(tri.shadeCaps, g3::kShadeCapsColorGouraudMono);
    magPoint = has(tri.textureFilterCaps, g3::kFilterCapsMagPoint);
    magLinear = has(tri.textureFilterCaps, g3::kFilterCapsMagLinear);
    minPoint = has(tri.textureFilterCaps, g3::kFilterCapsMinPoint);
    minLinear = has(tri.textureFilterCaps, g3::kFilterCapsMinLinear);
    // Greater is the one comparison initRenderState asks for when it turns the test on.
    alphaTest = has(tri.alphaCmpCaps, g3::kCmpCapsGreater);
}

void RenderStates::initRenderState(g3::Device& device) {
    // The calls below change the device behind setRenderMode's back; with 0 here its next call
    // sends a full mode instead of skipping.
    currentMode = 0;
    struct Setting {
        std::uint32_t state, value;
    };
    const Setting before[] = {
        {g3::kRsAntialias, 0}, {g3::kRsTexturePerspective, 0}, {g3::kRsZEnable, 0},
        {g3::kRsFillMode, 3},  {g3::kRsShadeMode, 2},          {g3::kRsZWriteEnable, 0},
    };
    for (const Setting& s : before) device.setRenderState(s.state, s.value);
    // With the reference value of 0 set below, the greater test drops just the pixels whose alpha
    // is 0. Without that comparison the test is off and the function lets everything pass.
    device.setRenderState(g3::kRsAlphaTestEnable, alphaTest ? 1 : 0);
    device.setRenderState(g3::kRsAlphaFunc, alphaTest ? g3::kCmpGreater : g3::kCmpAlways);
    const Setting after[] = {
        {g3::kRsAlphaRef, 0},
        {g3::kRsLastPixel, 1},
        {g3::kRsSrcBlend, g3::kBlendOne},
        {g3::kRsDestBlend, g3::kBlendZero},
        {g3::kRsCullMode, g3::kCullNone},
        {g3::kRsZFunc, g3::kCmpLessEqual},
        {g3::kRsDitherEnable, 1},
        {g3::kRsAlphaBlendEnable, 0},
        {g3::kRsFogEnable, 0},
        {g3::kRsSpecularEnable, 0},
        {g3::kRsStippledAlpha, 0},
        {g3::kRsEdgeAntialias, 0},
        {g3::kRsColorKeyEnable, 0},
        {g3::kRsRangeFogEnable, 0},
        {g3::kRsAnisotropy, 0},
        {g3::kRsStencilEnable, 0},
        {g3::kRsStencilFunc, g3::kCmpAlways},
        {g3::kRsTextureFactor, 0},
        {g3::kRsWrap0, 0},
        {g3::kRsClipping, 0},
        {g3::kRsLighting, 0},
        {g3::kRsExtents, 0},
        {g3::kRsAmbient, 0xFF202020},
        {g3::kRsColorVertex, 1},
        {g3::kRsLocalViewer, 0},
        {g3::kRsNormalizeNormals, 0},
        {g3::kRsColorKeyBlendEnable, 0},
        {g3::kRsVertexBlend, 0},
        {g3::kRsClipPlaneEnable, 0},
    };
    for (const Setting& s : after) device.setRenderState(s.state, s.value);
    device.setTexture(0, nullptr);
    device.setTextureStageState(0, g3::kTssTexCoordIndex, 0);
    // Stages 1 and 2 share the second set of texture coordinates, while stage 0 uses the first.
    // applyMode and resetRenderState leave these indices alone.
    device.setTextureStageState(1, g3::kTssTexCoordIndex, 1);
    device.setTextureStageState(2, g3::kTssTexCoordIndex, 1);
    device.setTextureStageState(0, g3::kTssColorOp, g3::kTopSelectArg1);
    device.setTextureStageState(0, g3::kTssColorArg1, T);
    device.setTextureStageState(0, g3::kTssColorArg2, D);
    device.setTextureStageState(0, g3::kTssMinFilter, g3::kFilterPoint);
    device.setTextureStageState(0, g3::kTssMagFilter, g3::kFilterLinear);
    device.setTextureStageState(0, g3::kTssAlphaOp, g3::kTopDisable);
    device.setTextureStageState(0, g3::kTssAlphaArg1, T);
    device.setTextureStageState(0, g3::kTssAlphaArg2, D);
    device.setTextureStageState(0, g3::kTssMipFilter, g3::kMipNone);
    device.setTextureStageState(1, g3::kTssColorOp, g3::kTopDisable);
    device.setTextureStageState(1, g3::kTssAlphaOp, g3::kTopDisable);
    device.setTextureStageState(1, g3::kTssMinFilter, g3::kFilterPoint);
    device.setTextureStageState(1, g3::kTssMagFilter, g3::kFilterPoint);
    device.setTextureStageState(1, g3::kTssMipFilter, g3::kMipNone);
    device.setTextureStageState(2, g3::kTssColorOp, g3::kTopDisable);
    device.setTextureStageState(2, g3::kTssAlphaOp, g3::kTopDisable);
}

void RenderStates::resetRenderState(g3::Device& device) {
    // Forgets the mode, because the stages and blending are put back to plain texturing below.
    // Filters, coordinate indices and the alpha test are not touched and keep what initRenderState
    // gave them.
    currentMode = 0;
    device.setRenderState(g3::kRsZEnable, 0);
    device.setRenderState(g3::kRsShadeMode, g3::kShadeGouraud);
    device.setRenderState(g3::kRsZWriteEnable, 0);
    device.setRenderState(g3::kRsSrcBlend, g3::kBlendOne);
    device.setRenderState(g3::kRsDestBlend, g3::kBlendZero);
    device.setRenderState(g3::kRsCullMode, g3::kCullNone);
    device.setRenderState(g3::kRsZFunc, g3::kCmpLessEqual);
    device.setRenderState(g3::kRsDitherEnable, 1);
    device.setRenderState(g3::kRsAlphaBlendEnable, 0);
    device.setRenderState(g3::kRsColorKeyEnable, 0);
    device.setRenderState(g3::kRsRangeFogEnable, 0);
    device.setRenderState(g3::kRsClipping, 0);
    device.setRenderState(g3::kRsLighting, 0);
    device.setRenderState(g3::kRsColorVertex, 1);
    device.setRenderState(g3::kRsColorKeyBlendEnable, 0);
    device.setTexture(0, nullptr);
    device.setTexture(1, nullptr);
    device.setTextureStageState(0, g3::kTssColorOp, g3::kTopSelectArg1);
    device.setTextureStageState(0, g3::kTssColorArg1, T);
    device.setTextureStageState(0, g3::kTssColorArg2, D);
    device.setTextureStageState(0, g3::kTssAlphaOp, g3::kTopSelectArg1);
    device.setTextureStageState(0, g3::kTssAlphaArg1, T);
    device.setTextureStageState(0, g3::kTssAlphaArg2, D);
    for (std::uint32_t stage : {1u, 2u}) {
        device.setTextureStageState(stage, g3::kTssColorOp, g3::kTopDisable);
        device.setTextureStageState(stage, g3::kTssAlphaOp, g3::kTopDisable);
    }
}

void RenderStates::applyMode(g3::Device& device, std::int32_t mode) {
    // mode is not checked here: callers must keep it from 1 to kRenderModeCount, or the table is
    // read out of bounds.
    const ModeRow& row = kModes[mode - 1];
    // Both sides of stages 0 and 1 are set for every mode, so a single-texture mode also switches
    // off a second stage left on by a dual one.
    setSide(device, 0, false, row.colour0);
    setSide(device, 0, true, row.alpha0);
    setSide(device, 1, false, row.colour1);
    setSide(device, 1, true, row.alpha1);
    if (row.stage2Off) {
        device.setTextureStageState(2, g3::kTssColorOp, g3::kTopDisable);
        device.setTextureStageState(2, g3::kTssAlphaOp, g3::kTopDisable);
    }
    if (mode == kModeShadeFAlpha) device.setRenderState(g3::kRsTextureFactor, kFalphaFactor);
    // Blend 1 turns blending off yet still sets the factors; blend 0 leaves them as they were. In
    // mode 2 a source alpha of 0.25 gives a quarter of the texture plus three quarters of what is
    // on the target.
    device.setRenderState(g3::kRsAlphaBlendEnable, row.blend == 2 ? 1 : 0);
    if (row.blend != 0) {
        device.setRenderState(g3::kRsSrcBlend, row.src);
        device.setRenderState(g3::kRsDestBlend, row.dest);
    }
}

gfx::Result RenderStates::probeRenderModes(RenderStateHost& display, g3::Device& device) {
    display.beginScene();
    initRenderState(device);
    // Validation judges the device's current state, so a texture is bound for the modes that
    // sample one. With no checker the probe goes on unbound; the second stage gets it only on
    // dual-texture hardware.
    if (std::shared_ptr<gfx::Surface> checker = display.checkerTexture()) {
        device.setTexture(0, checker);
        if (dualTexture) device.setTexture(1, checker);
    }
    for (std::int32_t mode = 1; mode <= kRenderModeCount; ++mode) {
        applyMode(device, mode);
        std::uint32_t passes = 0;
        allowed[static_cast<std::size_t>(mode - 1)] = !gfx::failed(device.validateDevice(&passes));
    }
    // applyMode left the last mode's states on the device without noting them in currentMode; this
    // returns to a known state and unbinds the checker.
    resetRenderState(device);
    return display.endScene();
}

bool RenderStates::setRenderMode(g3::Device& device, std::int32_t mode) {
    // Sending nothing for a repeat is right only while no other code changes these states; after
    // such a change currentMode must be reset.
    if (mode == currentMode) return false;
    if (mode >= 1 && mode <= kRenderModeCount) {
        // True means the probe refused the mode: neither the device nor currentMode changes, and
        // the caller must not expect its states.
        if (!isAllowed(mode)) return true;
        applyMode(device, mode);
        currentMode = mode;
        return false;
    }
    // A number outside the table, such as 0, sends nothing to the device; it only makes the next
    // valid mode go out in full.
    currentMode = 0;
    return false;
}
