/*
 * Fills the list of display devices when the manager is created and makes displays from it.
 * Creation checks the event manager and the window backend, matches the desktop size, then tries
 * one technology after another and ends at the first that serves. Lookup and createDisplay() read
 * the list in its order. Creation can succeed with an empty list when there is no window to draw
 * into; createDisplay() then returns null and noDeviceReason_ says why.
 */
#include "engine/display/DisplayManager.h"

#include <algorithm>

#include "engine/display/directx3/DD3Init.h"
#include "engine/display/directx7/DD7Init.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/event/EventManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/report/LogStream.h"
#include "platform/gfx/Gfx.h"
#include "platform/window/Window.h"

namespace {

constexpr const char* kDisplayManagerSource = "display/display_manager";

}  // namespace

String DisplayManager::managerClassName() const { return String("DisplayManager"); }

bool DisplayManager::onCreate() {
    if (!eventManager().isCreated()) {
        reportFatal(kDisplayManagerSource, __LINE__, "eventManager not created");
        return false;
    }
    const platform::WindowBackend backend = platform::windowBackend();
    if (platform::windowBackendRefused()) {
        reportFatal(kDisplayManagerSource, __LINE__, "%s", platform::windowBackendNote().c_str());
        return false;
    }
    if (backend == platform::WindowBackend::Headless) logStreamWrite((platform::windowBackendNote() + "\n").c_str());
    // The surfaces' desktop is the one the windows live on, so that a window's
    // client area lies on the screen the primary surface views.
    int width = 0, height = 0;
    if (platform::desktopSize(backend, width, height)) {
        platform::gfx::Machine& machine = platform::gfx::machine();
        // Applied only on a real difference, so a desktop already in step is not set up again.
        if (machine.desktopWidth != width || machine.desktopHeight != height) {
            machine.desktopWidth = width;
            machine.desktopHeight = height;
            platform::gfx::applyDesktop();
        }
    }

    // DirectDraw 7 is tried only if neither older technology was asked for: with useDirectX3 set,
    // useDirectX7 being true by default changes nothing.
    if (!choice_.useDirectX3 && !choice_.useGdi && choice_.useDirectX7) {
        if (enumerateDD7Devices(*this)) return true;
    }
    reportWarning(kDisplayManagerSource, __LINE__, "Failed to init DirectX7, trying version 3");
    // Raises the sleep without shortening one set earlier: 0 becomes 1, and 5 stays 5.
    displayFrameSleep() = std::max(displayFrameSleep(), 1);
    if (!choice_.useGdi) {
        // A level-3 enumeration that finds no device at all still falls back
        // to GDI: there would be no display otherwise.
        std::int32_t registered = 0;
        if (enumerateDD3Devices(*this, registered) && registered > 0) return true;
    }
    reportWarning(kDisplayManagerSource, __LINE__, "Failed to initialise DirectX3, trying GDI");
    // GDI draws into a window; without a window backend there is none.
    if (backend != platform::WindowBackend::Sdl && !gdiOnHeadless_) {
        noDeviceReason_ = "the GDI display draws into a window, and this run has none (";
        noDeviceReason_ += platform::windowBackendNote().c_str();
        noDeviceReason_ += ")";
        return true;
    }
    Ref<Win32DisplayDevice> gdi = makeRef<Win32DisplayDevice>();
    // The list takes its own reference, so the device outlives the local one.
    addDevice(gdi.get());
    return true;
}

void DisplayManager::onDestroy() {
    noDeviceReason_ = String();
    // A later create enumerates afresh instead of registering twice.
    releaseObjects();
}

void DisplayManager::addDevice(DisplayDevice* device) {
    if (device != nullptr) addObject(device);
}

void DisplayManager::removeDevice(DisplayDevice* device) {
    if (device != nullptr) removeObject(device);
}

void DisplayManager::listDevices(std::vector<DisplayDevice*>& out) const {
    out.assign(objects().size(), nullptr);
    std::size_t i = 0;
    // The unchecked cast relies on the list holding only DisplayDevice objects, which addDevice()
    // ensures by its parameter type.
    for (const Ref<Object>& held : objects()) out[i++] = static_cast<DisplayDevice*>(held.get());
}

DisplayDevice* DisplayManager::findDevice(const String& name) const {
    for (const Ref<Object>& held : objects()) {
        auto* device = static_cast<DisplayDevice*>(held.get());
        if (device->getName().compare(name) == 0) return device;
    }
    return nullptr;
}

Ref<Display> DisplayManager::createDisplay(const String& name) {
    DisplayDevice* chosen = nullptr;
    // A given name that matches no device ends in null; falling back to another device is only for
    // the empty name.
    if (!name.empty()) {
        chosen = findDevice(name);
    } else {
        std::vector<DisplayDevice*> devices;
        listDevices(devices);
        for (DisplayDevice* device : devices) {
            if (device->isHardware()) {
                chosen = device;
                break;
            }
        }
        if (chosen == nullptr && !devices.empty()) chosen = devices.front();
    }
    if (chosen == nullptr) return Ref<Display>();
    // The device hands over the display's one reference, so it is adopted; sharing would add a
    // second one that nobody releases.
    return Ref<Display>::adopt(chosen->createDisplay());
}

void DisplayManager::resetForTests() {
    clearManager();
    choice_ = Choice();
    gdiOnHeadless_ = false;
    noDeviceReason_ = String();
    // The sleep lives outside the manager, so clearing the members alone would leave a value
    // raised by an earlier create.
    displayFrameSleep() = 0;
}

DisplayManager& displayManager() {
    static DisplayManager manager;
    return manager;
}
