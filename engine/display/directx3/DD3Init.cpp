/*
 * Turns each usable DirectDraw driver into a display device with its own list of modes. A driver
 * is probed by creating a DirectDraw object, which is asked for capabilities and modes and then
 * let go; the device keeps the driver's GUID so its display can create the object anew. A driver
 * that fails the probe is skipped and the others still count.
 */
#include "engine/display/directx3/DD3Init.h"

#include <memory>

#include "engine/display/DirectDrawCommon.h"
#include "engine/display/DisplayManager.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kDD3InitSource = "display/directx3/dd3_init";
namespace gfx = platform::gfx;

}  // namespace

String DD3DisplayDevice::className() const { return String("DDDisplayDevice"); }

// With no drivers at all this returns true with registered 0; it is false when, say, the single
// driver refused the interface.
bool enumerateDD3Devices(DisplayManager& manager, std::int32_t& registered) {
    registered = 0;
    bool interfaceRefused = false;
    // Both only warn: the level-3 entry points are linked, not looked up.
    if (!gfx::libraryLoaded()) reportWarning(kDD3InitSource, __LINE__, "Can't load DDRAW.DLL!");
    if (!gfx::hasEntryPoint("DirectDrawEnumerateExA")) {
        reportWarning(kDD3InitSource, __LINE__, "Can't GetProcAddress() for DirectDrawEnumerateExA");
    }
    std::vector<gfx::DriverInfo> drivers;
    gfx::enumerateDrivers(drivers);
    for (const gfx::DriverInfo& info : drivers) {
        std::shared_ptr<gfx::DirectDraw> directDraw;
        const gfx::Result made = gfx::createDirectDraw(&info.guid, gfx::Level::DirectDraw3, directDraw);
        if (made == gfx::kErrNoInterface) {
            reportWarning(kDD3InitSource, __LINE__, "Can't query IDirectDraw4 during enumeration!");
            interfaceRefused = true;
            continue;
        }
        if (gfx::failed(made)) {
            reportWarning(kDD3InitSource, __LINE__, "Can't create DDraw during enumeration!");
            continue;
        }
        Ref<DD3DisplayDevice> device = makeRef<DD3DisplayDevice>();
        device->driverGuid = info.guid;
        device->driverDescription = ddcommon::driverTextField(info.description);
        device->driverName = ddcommon::driverTextField(info.name);
        device->monitor = 0;
        directDraw->getCaps(&device->driverCaps, &device->emulationCaps);
        device->canRenderWindowed = true;
        // Pushed first, so the windowed entry heads the list that listModes hands out.
        device->modes.push_back(DisplayMode::windowed());
        directDraw->enumDisplayModes([&device](const gfx::SurfaceDesc& desc) {
            // 8-bit modes are left out, and makeSurfaceImage has no image for them; returning true
            // keeps the enumeration going.
            if (desc.pixelFormat.bitCount != 8) device->modes.push_back(DisplayMode::fromSurface(desc));
            return true;
        });
        device->description.format("%s : Software Rendered", device->driverName.c_str());
        if (!device->modes.empty()) {
            manager.addDevice(device.get());
            ++registered;
        }
    }
    return registered > 0 || !interfaceRefused;
}
