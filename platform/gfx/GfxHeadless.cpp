// The synthetic machine: one memory-screen adapter. Its screen lives in
// memory, where tests read it; a viewer window shows it (GfxPresenter).

#include "platform/gfx/GfxInternal.h"

namespace platform::gfx::backend {

Machine defaultMachine() {
    Machine m;
    m.desktopWidth = 1024;
    m.desktopHeight = 768;
    m.desktopFormat = PixelFormat::xrgb8888();
    SyntheticDriver primary;
    primary.info.description = "Memory screen display";
    primary.info.name = "display";
    primary.identifier.driver = "memscreen.drv";
    primary.identifier.description = "Memory Screen Adapter";
    primary.identifier.vendorId = 0x5145;
    primary.identifier.deviceId = 0x0001;
    primary.identifier.subSystemId = 0x0000;
    primary.identifier.revision = 1;
    primary.caps.caps2 = kCaps2CanRenderWindowed;
    primary.caps.surfaceCaps = kCapsZBuffer | kCapsTexture | kCaps3DDevice | kCapsPrimarySurface | kCapsOffscreenPlain |
                               kCapsVideoMemory | kCapsSystemMemory;
    primary.caps.paletteCaps = kPalCapsAllow256;
    primary.emulationCaps = primary.caps;
    primary.modes = standardModes();
    m.drivers.push_back(primary);
    return m;
}

}  // namespace platform::gfx::backend
