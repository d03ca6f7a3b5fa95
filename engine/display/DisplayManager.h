#pragma once
// The display manager: the registry of display devices. Created at start-up,
// it enumerates what the machine offers, DirectDraw 7 first, then
// DirectDraw 3, then GDI, and the application asks it for a display.

#include <vector>

#include "engine/display/Display.h"
#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"

class DisplayManager : public ObjectManager {
public:
    /// Which technologies start-up may try (the -dx7, -dx3, -gdi and
    /// -hardware options); set before create.
    struct Choice {
        bool useDirectX7 = true;
        bool useDirectX3 = false;
        bool useGdi = false;
        /// Hardware rendering: the DirectDraw 7 display adds a system-memory
        /// drawing surface and Direct3D.
        bool useHardware = false;
    };

    String managerClassName() const override;

    void setChoice(const Choice& choice) { choice_ = choice; }
    const Choice& choice() const { return choice_; }

    /// Ignores null; otherwise retains the device and appends it.
    void addDevice(DisplayDevice* device);
    /// Removes every entry holding the device.
    void removeDevice(DisplayDevice* device);
    /// The devices in list order (not retained).
    void listDevices(std::vector<DisplayDevice*>& out) const;
    /// The first device whose name equals the given one, or null.
    DisplayDevice* findDevice(const String& name) const;
    /// The display of the named device; the empty name takes the first
    /// hardware device, else the first device. Null when there is none.
    Ref<Display> createDisplay(const String& name);

    /// Drops the devices and the created mark; the choice back to default.
    void resetForTests();
    /// Why createDisplay found no device, when the manager knows (empty otherwise).
    const String& noDeviceReason() const { return noDeviceReason_; }

    /// Registers the GDI device also without a real window (tests).
    void setGdiOnHeadlessForTests(bool on) { gdiOnHeadless_ = on; }

protected:
    /// Needs the event manager created: the displays post their events.
    bool onCreate() override;
    void onDestroy() override;

private:
    Choice choice_;
    bool gdiOnHeadless_ = false;
    String noDeviceReason_;
};

/// The one display manager.
DisplayManager& displayManager();
