/*
 * Registers the render devices when the manager is created and turns a display's wish into a
 * render. Devices come in through init functions that are handed the manager and call back into
 * it, so the order of those calls in onCreate is also the order of the fallback search in
 * createRender. The Direct3D init is read only while onCreate runs, so it has to be installed
 * before that.
 */
#include "engine/render/RenderManager.h"

#include "engine/display/Display.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kSource = "render/render_manager";

// A function-local static exists from the first call on, so a module may install its init during
// static start-up, whatever the order of initialisation.
RenderManager::DeviceInit& directX7Init() {
    static RenderManager::DeviceInit init = nullptr;
    return init;
}

}  // namespace

void RenderManager::setDirectX7RenderInit(DeviceInit init) { directX7Init() = init; }

String RenderManager::managerClassName() const { return String("RenderManager"); }

bool RenderManager::onCreate() {
    Render::setDefaultCornerLights(ColorVector::white);
    // A program built without the Direct3D renderer has no device to offer.
    bool hardware = false;
    if (DeviceInit init = directX7Init()) {
        hardware = init(*this);
        if (!hardware) reportWarning(kSource, __LINE__, "Could not create a DirectX7RenderDevice onCreate()");
    }
    // Runs even after the hardware device has registered, which puts software second in the list
    // and keeps it as the fallback. One registered device is enough for success.
    const bool software = softwareRenderInit(*this);
    return hardware || software;
}

// The devices go with the manager's shut-down, so that a later create does
// not register them a second time.
void RenderManager::onDestroy() { releaseObjects(); }

void RenderManager::listDevices(std::vector<RenderDevice*>& out) const {
    out.clear();
    // The cast is unchecked: it relies on addDevice, which takes only a RenderDevice, being the
    // way into the registry.
    for (const Ref<Object>& held : objects()) out.push_back(static_cast<RenderDevice*>(held.get()));
}

Ref<Render> RenderManager::createRender(Display* display, bool hardware) {
    if (display == nullptr) return Ref<Render>();
    std::vector<RenderDevice*> devices;
    listDevices(devices);
    const String preferred = display->getRenderName(hardware);
    for (RenderDevice* device : devices) {
        if (device->getName() != preferred) continue;
        if (Render* render = device->createRender(display)) return Ref<Render>::adopt(render);
        // A preferred device that gave nothing ends the search by name. The loop below may ask it
        // again if the display accepts it.
        break;
    }
    for (RenderDevice* device : devices) {
        if (!display->acceptsRender(hardware, device)) continue;
        if (Render* render = device->createRender(display)) return Ref<Render>::adopt(render);
    }
    return Ref<Render>();
}

void RenderManager::resetForTests() {
    // The availability flag is a process-wide static that outlives the devices, so dropping them
    // does not restore it.
    clearManager();
    SoftwareRenderDevice::setAvailableForTests(true);
}

void RenderManager::setSoftwareRenderAvailableForTests(bool available) {
    SoftwareRenderDevice::setAvailableForTests(available);
}

RenderManager& renderManager() {
    static RenderManager manager;
    return manager;
}
