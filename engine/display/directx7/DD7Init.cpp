/*
 * Walks the DirectDraw drivers and registers with the display manager a device for each usable way
 * of drawing that has at least one mode. enumerateDD7Devices checks the DLL and its two entry
 * points, then opens each driver, gathers its data in a DriverRecord and copies that into the
 * devices made from it. buildModes must come after those fields are set, since it reads the
 * windowed flag and the Direct3D description, and registerIfModes drops a device whose list stayed
 * empty. A static state remembers whether the entry points were found, and dd7CreateAvailable
 * reports it.
 */
#include "engine/display/directx7/DD7Init.h"

#include <memory>

#include "engine/display/DirectDrawCommon.h"
#include "engine/display/DisplayManager.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kDD7InitSource = "display/directx7/dd7_init";
namespace gfx = platform::gfx;
namespace g3 = platform::gfx3d;

constexpr std::uint32_t kPaletteModeFlags = gfx::kPfPaletteIndexed1 | gfx::kPfPaletteIndexed2 |
                                            gfx::kPfPaletteIndexed4 | gfx::kPfPaletteIndexed8 |
                                            gfx::kPfPaletteIndexedTo8;

struct EnumState {
    bool createAvailable = false;
};

// Made on first use, so it doesn't depend on the order in which static objects of different files
// are set up.
EnumState& enumState() {
    static EnumState s;
    return s;
}

/// The driver record every device of the driver starts from.
struct DriverRecord {
    gfx::Guid guid;
    std::string description, name;
    gfx::DriverCaps caps, emulation;
    std::uintptr_t monitor = 0;
    bool canRenderWindowed = false;
    bool isPrimary = false;
    gfx::DeviceIdentifier identifier;
};

// Copies all of the record but the identifier, which the enumeration uses only to compose names
// and descriptions.
void fillFromDriver(DD7DisplayDevice& device, const DriverRecord& driver) {
    device.driverGuid = driver.guid;
    device.driverDescription = driver.description;
    device.driverName = driver.name;
    device.driverCaps = driver.caps;
    device.emulationCaps = driver.emulation;
    device.monitor = driver.monitor;
    device.canRenderWindowed = driver.canRenderWindowed;
    device.isPrimary = driver.isPrimary;
}

// Rebuilds the mode list from nothing, with the windowed mode first when the driver allows it.
// Each return of true inside the callback moves on to the next mode; a skipped mode is simply not
// added.
void buildModes(DD7DisplayDevice& device, const gfx::DirectDraw& directDraw) {
    device.modes.clear();
    if (device.canRenderWindowed) device.modes.push_back(DisplayMode::windowed());
    directDraw.enumDisplayModes([&device](const gfx::SurfaceDesc& desc) {
        const gfx::PixelFormat& format = desc.pixelFormat;
        if ((format.flags & gfx::kPfRgb) == 0 || (format.flags & kPaletteModeFlags) != 0 || format.bitCount == 8) {
            return true;
        }
        // A Direct3D device keeps 16 and 32 bit modes only if it can render at that depth, and no
        // 24 bit modes. The software device skips this test, so 24 bit modes stay in its list.
        if (device.hasDirect3D) {
            const std::uint32_t depths = device.d3dDeviceDesc.renderBitDepth;
            if (format.bitCount == 32 && (depths & g3::kBitDepth32) == 0) return true;
            if (format.bitCount == 16 && (depths & g3::kBitDepth16) == 0) return true;
            if (format.bitCount == 24) return true;
        }
        device.modes.push_back(DisplayMode::fromSurface(desc));
        return true;
    });
}

// Ids 1, 2 and 3 with the texts "A" and "B" give "1 2 3 A ! B".
String deviceName(const gfx::DeviceIdentifier& id, const char* first, const std::string& second) {
    String name;
    name.format("%d %d %d %s ! %s", static_cast<int>(id.vendorId), static_cast<int>(id.deviceId),
                static_cast<int>(id.subSystemId), first, second.c_str());
    return name;
}

bool registerIfModes(DisplayManager& manager, const Ref<DD7DisplayDevice>& device) {
    if (device->modes.empty()) return false;
    manager.addDevice(device.get());
    return true;
}

}  // namespace

String DD7DisplayDevice::className() const { return String("DD7DisplayDevice"); }

bool dd7CreateAvailable() { return enumState().createAvailable; }

bool enumerateDD7Devices(DisplayManager& manager) {
    // Forgets the previous run first, so an early return below leaves dd7CreateAvailable at false.
    enumState() = EnumState{};
    std::int32_t count = 0;
    if (!gfx::libraryLoaded()) {
        reportWarning(kDD7InitSource, __LINE__, "Can't load DDRAW.DLL!");
        return false;
    }
    if (!gfx::hasEntryPoint("DirectDrawEnumerateExA")) {
        reportWarning(kDD7InitSource, __LINE__, "Can't GetProcAddress() for DirectDrawEnumerateExA");
        return false;
    }
    if (!gfx::hasEntryPoint("DirectDrawCreateEx")) {
        reportWarning(kDD7InitSource, __LINE__, "Can't GetProcAddress() for DirectDrawCreateEx");
        return false;
    }
    // Stays true even if no device is registered further down.
    enumState().createAvailable = true;

    std::vector<gfx::DriverInfo> drivers;
    gfx::enumerateDrivers(drivers);
    for (const gfx::DriverInfo& info : drivers) {
        std::shared_ptr<gfx::DirectDraw> directDraw;
        // A driver that can't be opened is left out with a warning and the others are still tried.
        if (gfx::failed(gfx::createDirectDraw(&info.guid, gfx::Level::DirectDraw7, directDraw))) {
            reportWarning(kDD7InitSource, __LINE__, "Can't create DDraw7 device during enumeration!");
            continue;
        }
        DriverRecord driver;
        directDraw->getDeviceIdentifier(driver.identifier);
        directDraw->getCaps(&driver.caps, &driver.emulation);
        driver.guid = info.guid;
        driver.description = ddcommon::driverTextField(info.description);
        driver.name = ddcommon::driverTextField(info.name);
        driver.monitor = info.monitor;
        driver.canRenderWindowed = (driver.caps.caps2 & gfx::kCaps2CanRenderWindowed) != 0;
        // DirectDraw lists the primary display driver with a null GUID.
        driver.isPrimary = info.guid.isNull();
        const gfx::DeviceIdentifier& id = driver.identifier;

        // Made before Direct3D is queried, so the primary driver can offer this device even when
        // that query fails.
        if (driver.isPrimary) {
            Ref<DD7DisplayDevice> software = makeRef<DD7DisplayDevice>();
            fillFromDriver(*software, driver);
            software->d3dDeviceName = "null";
            buildModes(*software, *directDraw);
            software->name = deviceName(id, "Korvane", "Software");
            software->description.format("%s - DirectX software rendering", id.description.c_str());
            if (registerIfModes(manager, software)) ++count;
        }

        std::shared_ptr<g3::Direct3D> direct3D;
        if (gfx::failed(g3::queryDirect3D(directDraw, direct3D))) {
            reportWarning(kDD7InitSource, __LINE__, "Can't query IDirect3D7 interface during enumeration!");
            continue;
        }
        direct3D->enumDevices([&](const g3::DeviceInfo& d3d) {
            // The renderer hands over vertices already transformed, with float coordinates; a
            // device without this capability can't take them.
            if ((d3d.desc.devCaps & g3::kDevCapsFloatTLVertex) == 0) return true;
            const bool hardware = (d3d.desc.devCaps & g3::kDevCapsHwRasterization) != 0;
            // Of the devices that don't rasterize in hardware, only one with a null GUID is kept.
            if (!hardware && !d3d.desc.deviceGuid.isNull()) return true;
            Ref<DD7DisplayDevice> device = makeRef<DD7DisplayDevice>();
            fillFromDriver(*device, driver);
            device->hasDirect3D = true;
            device->d3dDeviceName = ddcommon::driverTextField(d3d.name);
            device->d3dDeviceGuid = d3d.desc.deviceGuid;
            device->d3dDeviceDesc = d3d.desc;
            device->hardware = hardware;
            device->name = deviceName(id, device->d3dDeviceName.c_str(), id.description);
            if (hardware) {
                device->description.format("%s - Direct3D in hardware", id.description.c_str());
            } else {
                device->description.format("%s - Direct3D in software (%s)", id.description.c_str(),
                                           d3d.description.c_str());
            }
            buildModes(*device, *directDraw);
            if (registerIfModes(manager, device)) ++count;
            return true;
        });
    }
    // One registered device is enough for success, whatever went wrong with single drivers.
    if (count > 0) return true;
    reportWarning(kDD7InitSource, __LINE__, "No DirectX7 modes");
    return false;
}
