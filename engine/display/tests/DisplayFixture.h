/*
 * Brings the process-wide managers and simulated graphics layers to a known state before each test
 * and clears them afterwards. The event manager is created here, but the display manager is only
 * reset, so a test can set its hooks before calling create.
 */
#pragma once
// A fresh surface machine, 3D layer, event manager and display manager for
// each display test, and a counter of DisplayChangeEvents.

#include <gtest/gtest.h>

#include "engine/display/DisplayEvents.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/win32/Win32Window.h"
#include "engine/event/EventManager.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"
#include "platform/window/Window.h"

namespace displaytest {

// Counts from its construction on; changes sent earlier are missed.
class ChangeCounter : public EventHandler {
public:
    ChangeCounter() {
        eventManager().connect(EventCallback(this, &ChangeCounter::changed), DisplayChangeEvent::eventType());
    }
    void changed(DisplayChangeEvent*) { ++changes; }
    int changes = 0;
};

class DisplayFixture : public testing::Test {
protected:
    DisplayFixture() {
        platform::gfx::resetForTests();
        platform::gfx3d::resetForTests();
        displayManager().resetForTests();
        // DisplayManager::create ends in a fatal report without the event manager.
        eventManager().create();
    }
    ~DisplayFixture() override {
        // Goes first, while the event manager and the graphics layers still hold their state.
        displayManager().resetForTests();
        eventManager().resetForTests();
        Win32Window::resetSharedStateForTests();
        platform::gfx::resetForTests();
        platform::gfx3d::resetForTests();
    }
    // Null when the native window is not a headless one.
    static platform::HeadlessWindow* headless(Win32Window& window) {
        return dynamic_cast<platform::HeadlessWindow*>(window.nativeWindow());
    }
    static void useDesktop(const platform::gfx::PixelFormat& format) {
        platform::gfx::machine().desktopFormat = format;
        platform::gfx::applyDesktop();
    }
    // Names come in listing order, and a device listed twice appears twice.
    static std::vector<String> deviceNames() {
        std::vector<DisplayDevice*> devices;
        displayManager().listDevices(devices);
        std::vector<String> names;
        for (DisplayDevice* d : devices) names.push_back(d->getName());
        return names;
    }
};

}  // namespace displaytest
