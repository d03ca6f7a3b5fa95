#pragma once
// A Direct3D-7-like device over the CPU surfaces of platform/gfx, drawn by a
// deterministic software rasteriser of our own: pre-transformed vertices
// (screen x, y, z, rhw, a diffuse colour, up to two texture coordinate sets),
// two texture stages, blending, alpha test, Z, point and linear filtering.
// Edges are fixed point (1/16 pixel) with the top-left fill rule, pixel
// centres on whole coordinates; attributes are interpolated with integer
// barycentric weights (affine, without perspective), so the output is the
// same on every machine. validateDevice answers success exactly when every
// state in use is one the rasteriser implements. A texture stage reading
// the texture with no texture set reads opaque white.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx3d {

using gfx::Result;
inline constexpr Result kErrSceneInScene = -101;
inline constexpr Result kErrSceneNotInScene = -102;
inline constexpr Result kErrUnsupportedState = -103;
inline constexpr Result kErrInvalidVertexFormat = -104;
inline constexpr Result kErrInvalidIndex = -105;

// Render states (values of the published interface).
enum RenderState : std::uint32_t {
    kRsAntialias = 2,
    kRsTexturePerspective = 4,
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsLastPixel = 16,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsStippledAlpha = 33,
    kRsEdgeAntialias = 40,
    kRsColorKeyEnable = 41,
    kRsRangeFogEnable = 48,
    kRsAnisotropy = 49,
    kRsStencilEnable = 52,
    kRsStencilFunc = 56,
    kRsTextureFactor = 60,
    kRsWrap0 = 128,
    kRsClipping = 136,
    kRsLighting = 137,
    kRsExtents = 138,
    kRsAmbient = 139,
    kRsColorVertex = 141,
    kRsLocalViewer = 142,
    kRsNormalizeNormals = 143,
    kRsColorKeyBlendEnable = 144,
    kRsVertexBlend = 151,
    kRsClipPlaneEnable = 152,
};
inline constexpr std::uint32_t kRenderStateCount = 256;

// Texture stage states.
enum StageState : std::uint32_t {
    kTssColorOp = 1,
    kTssColorArg1 = 2,
    kTssColorArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
    kTssTexCoordIndex = 11,
    kTssAddressU = 13,
    kTssAddressV = 14,
    kTssMagFilter = 16,
    kTssMinFilter = 17,
    kTssMipFilter = 18,
};
inline constexpr std::uint32_t kStageStateCount = 32;
inline constexpr std::uint32_t kStageCount = 8;

enum TextureOp : std::uint32_t {
    kTopDisable = 1,
    kTopSelectArg1 = 2,
    kTopSelectArg2 = 3,
    kTopModulate = 4,
    kTopModulate2x = 5,
    kTopModulate4x = 6,
    kTopAdd = 7,
    kTopAddSigned = 8,
    kTopSubtract = 10,
};
inline constexpr std::uint32_t kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3, kTaSpecular = 4;
inline constexpr std::uint32_t kTaSelectMask = 0xF, kTaComplement = 0x10, kTaAlphaReplicate = 0x20;
inline constexpr std::uint32_t kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2;
inline constexpr std::uint32_t kMipNone = 1;
inline constexpr std::uint32_t kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3;

enum Blend : std::uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColor = 9,
    kBlendInvDestColor = 10,
    kBlendSrcAlphaSat = 11,
};
enum Compare : std::uint32_t {
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};
inline constexpr std::uint32_t kCullNone = 1, kCullCW = 2, kCullCCW = 3;
inline constexpr std::uint32_t kShadeFlat = 1, kShadeGouraud = 2, kShadePhong = 3;
inline constexpr std::uint32_t kFillSolid = 3;

enum PrimitiveType : std::uint32_t {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

// Flexible vertex format bits.
inline constexpr std::uint32_t kFvfXyz = 0x002;
inline constexpr std::uint32_t kFvfXyzRhw = 0x004;
inline constexpr std::uint32_t kFvfPositionMask = 0x00E;
inline constexpr std::uint32_t kFvfNormal = 0x010;
inline constexpr std::uint32_t kFvfDiffuse = 0x040;
inline constexpr std::uint32_t kFvfSpecular = 0x080;
inline constexpr std::uint32_t kFvfTexCountMask = 0xF00;
inline constexpr std::uint32_t kFvfTex1 = 0x100;
inline constexpr std::uint32_t kFvfTex2 = 0x200;

inline constexpr std::uint32_t kClearTarget = 1, kClearZBuffer = 2;
inline constexpr std::uint32_t kTransformWorld = 1, kTransformView = 2, kTransformProjection = 3;

// Capability bits of the device description.
inline constexpr std::uint32_t kDevCapsFloatTLVertex = 0x1;
inline constexpr std::uint32_t kDevCapsDrawPrimTLVertex = 0x400;
inline constexpr std::uint32_t kDevCapsHwRasterization = 0x80000;
inline constexpr std::uint32_t kMiscCapsMaskZ = 0x2, kMiscCapsCullNone = 0x10, kMiscCapsCullCW = 0x20,
                               kMiscCapsCullCCW = 0x40;
inline constexpr std::uint32_t kRasterCapsDither = 0x1, kRasterCapsZTest = 0x10, kRasterCapsFogVertex = 0x80,
                               kRasterCapsFogTable = 0x100, kRasterCapsZBufferlessHsr = 0x8000;
inline constexpr std::uint32_t kCmpCapsNever = 0x1, kCmpCapsLess = 0x2, kCmpCapsEqual = 0x4, kCmpCapsLessEqual = 0x8,
                               kCmpCapsGreater = 0x10, kCmpCapsNotEqual = 0x20, kCmpCapsGreaterEqual = 0x40,
                               kCmpCapsAlways = 0x80;
inline constexpr std::uint32_t kBlendCapsZero = 0x1, kBlendCapsOne = 0x2, kBlendCapsSrcColor = 0x4,
                               kBlendCapsInvSrcColor = 0x8, kBlendCapsSrcAlpha = 0x10, kBlendCapsInvSrcAlpha = 0x20,
                               kBlendCapsDestAlpha = 0x40, kBlendCapsInvDestAlpha = 0x80, kBlendCapsDestColor = 0x100,
                               kBlendCapsInvDestColor = 0x200, kBlendCapsSrcAlphaSat = 0x400;
inline constexpr std::uint32_t kShadeCapsColorFlatMono = 0x1, kShadeCapsColorFlatRgb = 0x2,
                               kShadeCapsColorGouraudMono = 0x4, kShadeCapsColorGouraudRgb = 0x8,
                               kShadeCapsAlphaFlatBlend = 0x1000, kShadeCapsAlphaFlatStippled = 0x2000,
                               kShadeCapsAlphaGouraudBlend = 0x4000, kShadeCapsAlphaGouraudStippled = 0x8000;
inline constexpr std::uint32_t kTexCapsPerspective = 0x1, kTexCapsPow2 = 0x2, kTexCapsAlpha = 0x4,
                               kTexCapsSquareOnly = 0x20, kTexCapsAlphaPalette = 0x80,
                               kTexCapsNonPow2Conditional = 0x100;
inline constexpr std::uint32_t kFilterCapsNearest = 0x1, kFilterCapsLinear = 0x2, kFilterCapsMinPoint = 0x100,
                               kFilterCapsMinLinear = 0x200, kFilterCapsMagPoint = 0x1000000,
                               kFilterCapsMagLinear = 0x2000000;
inline constexpr std::uint32_t kAddressCapsWrap = 0x1, kAddressCapsMirror = 0x2, kAddressCapsClamp = 0x4;
inline constexpr std::uint32_t kBitDepth16 = 0x400, kBitDepth24 = 0x200, kBitDepth32 = 0x100;

struct PrimitiveCaps {
    std::uint32_t miscCaps = 0, rasterCaps = 0, zCmpCaps = 0, srcBlendCaps = 0, destBlendCaps = 0, alphaCmpCaps = 0,
                  shadeCaps = 0, textureCaps = 0, textureFilterCaps = 0, textureBlendCaps = 0, textureAddressCaps = 0;
};

/// What a device says of itself.
struct DeviceDesc {
    std::uint32_t devCaps = 0;
    PrimitiveCaps lineCaps, triCaps;
    std::uint32_t renderBitDepth = 0, zBufferBitDepth = 0;
    std::uint32_t minTextureWidth = 0, minTextureHeight = 0, maxTextureWidth = 0, maxTextureHeight = 0;
    std::uint32_t maxTextureAspectRatio = 0;
    std::uint16_t maxTextureBlendStages = 0, maxSimultaneousTextures = 0;
    std::uint32_t textureOpCaps = 0;
    gfx::Guid deviceGuid;
};

/// One device as enumeration reports it.
struct DeviceInfo {
    std::string description, name;
    DeviceDesc desc;
};

/// The rasteriser's own description: hardware rasterisation, what it implements.
DeviceDesc rasteriserDesc();
/// The GUID of the rasteriser device.
gfx::Guid rasteriserGuid();

struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

class Device;

class Direct3D {
public:
    Result enumDevices(const std::function<bool(const DeviceInfo&)>& callback) const;
    Result enumZBufferFormats(const gfx::Guid& device,
                              const std::function<bool(const gfx::PixelFormat&)>& callback) const;
    /// A device drawing into the target (a surface with the 3D-device cap).
    Result createDevice(const gfx::Guid& device, const std::shared_ptr<gfx::Surface>& target,
                        std::shared_ptr<Device>& out) const;

private:
    friend Result queryDirect3D(const std::shared_ptr<gfx::DirectDraw>&, std::shared_ptr<Direct3D>&);
    std::shared_ptr<gfx::DirectDraw> directDraw_;
};

/// The 3D interface of a level 7 DirectDraw object.
Result queryDirect3D(const std::shared_ptr<gfx::DirectDraw>& directDraw, std::shared_ptr<Direct3D>& out);

struct DeviceState;

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DeviceDesc& desc() const;
    Result enumTextureFormats(const std::function<bool(const gfx::PixelFormat&)>& callback) const;
    Result setViewport(const Viewport& viewport);
    Result getViewport(Viewport& out) const;
    Result setTransform(std::uint32_t type, const std::array<float, 16>& matrix);
    Result beginScene();
    Result endScene();
    Result setRenderState(std::uint32_t state, std::uint32_t value);
    std::uint32_t renderState(std::uint32_t state) const;
    Result setTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value);
    std::uint32_t textureStageState(std::uint32_t stage, std::uint32_t state) const;
    /// Null unbinds.
    Result setTexture(std::uint32_t stage, const std::shared_ptr<gfx::Surface>& texture);
    /// Success when every state in use is implemented; passes is then 1.
    Result validateDevice(std::uint32_t* passes) const;
    Result drawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t count,
                         std::uint32_t flags);
    Result drawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t vertexCount,
                                const std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t flags);
    /// Clears the rectangles (all of the viewport when none) of the target and/or the Z buffer.
    Result clear(std::uint32_t count, const gfx::Rect* rects, std::uint32_t flags, std::uint32_t colour, float z,
                 std::uint32_t stencil);

    /// The calls made, one line each, while tracing is on (for tests).
    void setTracing(bool on);
    const std::vector<std::string>& trace() const;
    void clearTrace();

private:
    friend class Direct3D;
    explicit Device(std::unique_ptr<DeviceState> state);
    std::unique_ptr<DeviceState> state_;
};

/// Ways for tests to shape and break the 3D layer.
struct Hooks {
    /// The devices a driver offers (default: the rasteriser alone).
    std::function<std::vector<DeviceInfo>(const gfx::DirectDraw&)> devices;
    bool refuseDirect3D = false;
    bool refuseDevice = false;
    bool refuseTextureFormats = false;
    /// When it answers true for the device's current state, validation fails.
    std::function<bool(const Device&)> refuseValidation;
};
Hooks& hooks();
void resetForTests();

}  // namespace platform::gfx3d
