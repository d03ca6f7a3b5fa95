#pragma once
// The DirectDraw 7 display devices and their enumeration: one software
// device for the primary driver and one device per usable Direct3D device
// of every driver, each with the modes it can draw in.

#include <string>
#include <vector>

#include "engine/display/Display.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"

class DisplayManager;

class DD7DisplayDevice : public DisplayDevice {
public:
    String className() const override;
    Display* createDisplay() override;
    String getDescription() const override { return description; }
    String getName() const override { return name; }
    bool isHardware() const override { return hardware; }

    platform::gfx::Guid driverGuid;
    std::string driverDescription, driverName;  ///< at most 39 characters each
    platform::gfx::DriverCaps driverCaps, emulationCaps;
    std::uintptr_t monitor = 0;
    bool canRenderWindowed = false;
    bool isPrimary = false;
    bool hasDirect3D = false;
    std::string d3dDeviceName;
    platform::gfx::Guid d3dDeviceGuid;
    platform::gfx3d::DeviceDesc d3dDeviceDesc;
    /// Cleared by the display when Direct3D cannot be had after all.
    bool hardware = false;
    std::vector<DisplayMode> modes;
    String description, name;
};

/// Registers a device for every usable DirectDraw 7 driver and Direct3D
/// device; false (with a warning) when none was registered.
bool enumerateDD7Devices(DisplayManager& manager);
/// Whether the last enumeration found the creation entry point.
bool dd7CreateAvailable();
