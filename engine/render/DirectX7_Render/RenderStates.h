#pragma once
// The Direct3D 7 display's record of its device's blending set-ups: the
// capability summary taken when the display is made, the sixteen render
// modes the device was found to perform, and the mode last selected so that
// selecting it again changes nothing.

#include <array>
#include <cstdint>

#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"

/// What the render-state record needs of its display while probing.
class RenderStateHost {
public:
    virtual ~RenderStateHost() = default;
    /// Begins a scene on the display.
    virtual void beginScene() = 0;
    /// Ends the scene; answers the device's result.
    virtual platform::gfx::Result endScene() = 0;
    /// The display's checker texture, or null when it has none.
    virtual std::shared_ptr<platform::gfx::Surface> checkerTexture() = 0;
};

/// The render modes by number; 0 is none.
enum RenderMode : std::int32_t {
    kModeNone = 0,
    kModeTex = 1,
    kModeTexA = 2,
    kModeTexGA = 3,
    kModeTexAdd = 4,
    kModeGtex = 5,
    kModeGtexA = 6,
    kModeGtexGA = 7,
    kModeGtexAdd = 8,
    kModeGtexAddAlpha = 9,
    kModeShade = 10,
    kModeShadeAdd = 11,
    kModeShadeFAlpha = 12,
    kModeShadeVAlpha = 13,
    kModeDualAlphaV1 = 14,
    kModeDualAlphaV2 = 15,
    kModeDualAlphaV3 = 16,
};
inline constexpr std::int32_t kRenderModeCount = 16;

class RenderStates {
public:
    std::int32_t currentMode = 0;

    bool zBufferSurfaces = false;
    bool no2DDuring3DScene = false;
    bool alphaPalette = false;
    bool allow256 = false;
    std::int32_t minTextureWidth = 0, maxTextureWidth = 0, minTextureHeight = 0, maxTextureHeight = 0;
    std::int32_t maxTextureAspectRatio = 0, maxSimultaneousTextures = 0;
    bool dualTexture = false;
    bool zBufferlessHSR = false, fogTable = false, fogVertex = false;
    bool pow2Textures = false, squareTextures = false;
    bool cullNone = false, cullCW = false, cullCCW = false;
    bool srcAlphaBlend = false, invSrcAlphaBlend = false;
    bool alphaShading = false, alphaGouraudBlend = false, colourGouraudRGB = false, colourGouraudMono = false;
    bool magPoint = false, magLinear = false, minPoint = false, minLinear = false;
    bool alphaTest = false;
    /// One per render mode 1..16.
    std::array<bool, kRenderModeCount> allowed{};

    /// Whether the mode (1..16) was found usable.
    bool isAllowed(std::int32_t mode) const;

    void captureCapabilities(const platform::gfx::DriverCaps& driverCaps,
                             const platform::gfx3d::DeviceDesc& deviceDescription);
    void initRenderState(platform::gfx3d::Device& device);
    void resetRenderState(platform::gfx3d::Device& device);
    /// Finds which modes the device performs; answers the display's end-scene result.
    platform::gfx::Result probeRenderModes(RenderStateHost& display, platform::gfx3d::Device& device);
    /// True when the mode cannot be used; false when it is set or was already current.
    bool setRenderMode(platform::gfx3d::Device& device, std::int32_t mode);

private:
    void applyMode(platform::gfx3d::Device& device, std::int32_t mode);
};
