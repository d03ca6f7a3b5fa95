#include "engine/render/RenderManager.h"

#include "engine/display/Display.h"

namespace {

/// Draws with the processor into the display's screen surface.
class SoftwareRenderDevice : public RenderDevice {
public:
    String className() const override { return String("SoftwareRenderDevice"); }
    String deviceName() const override { return String("software"); }
    bool accepts(Display&) const override { return true; }
    Render* createRender(Display& display) override { return new Render(&display); }
};

}  // namespace

String RenderManager::managerClassName() const { return String("RenderManager"); }

bool RenderManager::onCreate() {
    if (softwareAvailable_) {
        Ref<SoftwareRenderDevice> device = makeRef<SoftwareRenderDevice>();
        addDevice(device.get());
    }
    return true;
}

void RenderManager::onDestroy() { releaseObjects(); }

void RenderManager::listDevices(std::vector<RenderDevice*>& out) const {
    for (const Ref<Object>& held : objects()) {
        if (auto* device = dynamic_cast<RenderDevice*>(held.get())) out.push_back(device);
    }
}

Ref<Render> RenderManager::createRender(Display* display, bool hardware) {
    if (display == nullptr) return Ref<Render>();
    std::vector<RenderDevice*> devices;
    listDevices(devices);
    const String wanted = display->getRenderName(hardware);
    RenderDevice* chosen = nullptr;
    if (!wanted.empty()) {
        for (RenderDevice* device : devices) {
            if (device->deviceName().compare(wanted) == 0 && device->accepts(*display)) {
                chosen = device;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        for (RenderDevice* device : devices) {
            if (device->accepts(*display)) {
                chosen = device;
                break;
            }
        }
    }
    if (chosen == nullptr) return Ref<Render>();
    return Ref<Render>::adopt(chosen->createRender(*display));
}

void RenderManager::resetForTests() {
    clearManager();
    softwareAvailable_ = true;
}

RenderManager& renderManager() {
    static RenderManager manager;
    return manager;
}
