#pragma once
// The render manager: the render devices, registered when the manager is
// created, and the render a display is given.

#include <vector>

#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"
#include "engine/render/Render.h"

class RenderManager : public ObjectManager {
public:
    String managerClassName() const override;

    /// The render device the display names for the hardware choice when it
    /// has it and it accepts the display, otherwise the first device that
    /// accepts the display; null when none fits.
    Ref<Render> createRender(Display* display, bool hardware);

    /// Retains the device and appends it; null does nothing.
    void addDevice(RenderDevice* device) { addObject(device); }
    void listDevices(std::vector<RenderDevice*>& out) const;

    /// Drops the devices and the created mark; no device is left out.
    void resetForTests();
    /// Leaves the software render out of the next create (a platform with no render).
    void setSoftwareRenderAvailableForTests(bool available) { softwareAvailable_ = available; }

protected:
    /// Registers the render devices.
    bool onCreate() override;
    void onDestroy() override;

private:
    bool softwareAvailable_ = true;
};

/// The one render manager.
RenderManager& renderManager();
