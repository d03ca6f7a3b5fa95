#pragma once
// The DirectDraw 3 display devices and their enumeration: one device per
// driver, software rendered, with a windowed entry and every mode deeper
// than 8 bits.

#include <string>
#include <vector>

#include "engine/display/Display.h"
#include "platform/gfx/Gfx.h"

class DisplayManager;

class DD3DisplayDevice : public DisplayDevice {
public:
    String className() const override;
    Display* createDisplay() override;
    String getDescription() const override { return description; }
    /// The same for every DirectDraw 3 device.
    String getName() const override { return String("ddDisplayDevice"); }
    bool isHardware() const override { return false; }

    platform::gfx::Guid driverGuid;
    std::string driverDescription, driverName;  ///< at most 39 characters each
    platform::gfx::DriverCaps driverCaps, emulationCaps;
    std::uintptr_t monitor = 0;
    bool canRenderWindowed = true;
    std::vector<DisplayMode> modes;
    String description;
};

/// Registers a device for every driver with modes; counts them into
/// registered. Fails only when nothing was registered because a driver
/// refused the interface.
bool enumerateDD3Devices(DisplayManager& manager, std::int32_t& registered);
