#pragma once
// The display manager: the display devices the platform offers, found when
// the manager is created, and the display the application asks for.

#include <vector>

#include "engine/display/Display.h"
#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"

class DisplayManager : public ObjectManager {
public:
    String managerClassName() const override;

    /// Whether displays open full screen (true) or in a window; set before
    /// the first display is made.
    void setFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }
    bool fullScreen() const { return fullScreen_; }

    /// The display of the named device; the empty name takes the first
    /// device with hardware help, else the first device. Null when there is
    /// no such device or it cannot make a display.
    Ref<Display> createDisplay(const String& deviceName);

    /// Retains the device and appends it; null does nothing.
    void addDevice(DisplayDevice* device) { addObject(device); }
    void listDevices(std::vector<DisplayDevice*>& out) const;

    /// Drops the devices and the created mark; windowed off.
    void resetForTests();

protected:
    /// Needs the event manager created: the displays post their events.
    bool onCreate() override;
    void onDestroy() override;

private:
    bool fullScreen_ = true;
};

/// The one display manager.
DisplayManager& displayManager();
