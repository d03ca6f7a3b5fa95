#include "engine/display/DisplayManager.h"

#include "engine/display/HeadlessDisplay.h"
#include "engine/display/win32/MemoryWindowDisplay.h"
#include "engine/report/LogStream.h"
#include "platform/window/Window.h"
#include "engine/event/EventManager.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kSource = "display/display_manager";

}  // namespace

String DisplayManager::managerClassName() const { return String("DisplayManager"); }

bool DisplayManager::onCreate() {
    if (!eventManager().isCreated()) {
        reportFatal(kSource, __LINE__, "eventManager not created");
        return false;
    }
    // With a window backend the window's device comes first and is the
    // default; the memory screen stays available by name.
    if (platform::windowBackend() == platform::WindowBackend::Sdl) {
        registerMemoryWindowDisplayDevice(*this);
    } else {
        logStreamWrite((platform::windowBackendNote() + "\n").c_str());
    }
    if (!registerHeadlessDisplayDevice(*this)) {
        reportWarning(kSource, __LINE__, "Failed to initialise GDI");
        return false;
    }
    return true;
}

void DisplayManager::onDestroy() { releaseObjects(); }

void DisplayManager::listDevices(std::vector<DisplayDevice*>& out) const {
    for (const Ref<Object>& held : objects()) {
        if (auto* device = dynamic_cast<DisplayDevice*>(held.get())) out.push_back(device);
    }
}

Ref<Display> DisplayManager::createDisplay(const String& deviceName) {
    std::vector<DisplayDevice*> devices;
    listDevices(devices);
    DisplayDevice* chosen = nullptr;
    if (!deviceName.empty()) {
        for (DisplayDevice* device : devices) {
            if (device->deviceName().compare(deviceName) == 0) {
                chosen = device;
                break;
            }
        }
    } else {
        for (DisplayDevice* device : devices) {
            if (device->hasHardware()) {
                chosen = device;
                break;
            }
        }
        if (chosen == nullptr && !devices.empty()) chosen = devices.front();
    }
    if (chosen == nullptr) return Ref<Display>();
    return Ref<Display>::adopt(chosen->createDisplay(fullScreen_));
}

void DisplayManager::resetForTests() {
    clearManager();
    fullScreen_ = true;
}

DisplayManager& displayManager() {
    static DisplayManager manager;
    return manager;
}
