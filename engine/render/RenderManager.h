#pragma once
// The render manager: the render devices, registered when the manager is
// created ("DirectX7_Render" first when it exists, then "software"), and the
// choice of the render a display gets.

#include <vector>

#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"
#include "engine/render/Render.h"
#include "engine/render/RenderDevice.h"

class Display;

class RenderManager : public ObjectManager {
public:
    /// Registers one device with the manager; false when it could not.
    using DeviceInit = bool (*)(RenderManager&);

    String managerClassName() const override;

    /// The Direct3D renderer's registration, installed by that module; none
    /// until then, and the registry holds the software device alone.
    static void setDirectX7RenderInit(DeviceInit init);

    /// The display's preferred device first (only the first device of that
    /// name is tried), then every device the display accepts in registration
    /// order; null for a null display or when none gives a render.
    Ref<Render> createRender(Display* display, bool hardware);

    /// Retains the device and appends it; null does nothing.
    void addDevice(RenderDevice* device) { addObject(device); }
    /// Releases and removes every entry holding the device.
    void removeDevice(RenderDevice* device) { removeObject(device); }
    /// The devices in registration order (not retained).
    void listDevices(std::vector<RenderDevice*>& out) const;

    /// Drops the devices and the created mark; no device is left out.
    void resetForTests();
    /// false: the software device gives no render (a platform with no render).
    static void setSoftwareRenderAvailableForTests(bool available);

protected:
    /// White default corner lights, then the devices.
    bool onCreate() override;
    void onDestroy() override;
};

/// The one render manager.
RenderManager& renderManager();
