#pragma once
// The headless display: a screen in memory with a fixed list of modes, used
// by tests and wherever no window can be opened. Tests shape the screen
// through headlessScreen(): the desktop's depth, which modes are refused,
// whether the device exists at all.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/display/Display.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"

class DisplayManager;

/// The process-wide shape of the headless screen.
struct HeadlessScreen {
    /// The depth a window has and depth 0 asks for.
    std::int32_t desktopDepth = 32;
    /// When set, a mode it answers false for is refused.
    std::function<bool(std::int32_t width, std::int32_t height, std::int32_t depth)> acceptsMode;
    /// False: the display manager finds no headless device.
    bool deviceAvailable = true;
    /// Every mode asked of a headless display, in order (width, height, depth as asked).
    struct Request {
        std::int32_t width;
        std::int32_t height;
        std::int32_t depth;
    };
    std::vector<Request> requests;
};

HeadlessScreen& headlessScreen();
void resetHeadlessScreenForTests();

/// Adds the headless device to the manager; false when it is not available.
bool registerHeadlessDisplayDevice(DisplayManager& manager);

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(bool fullScreen) : fullScreen_(fullScreen) {}

    String className() const override;

    void destroy() override;
    /// Full screen: one of the listed modes at 16 or 32 bits. In a window:
    /// a listed size at the desktop's depth only.
    bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    bool usesHardware3D() const override { return false; }
    Image* screenImage() override { return screen_.get(); }
    bool canDraw() const override { return screen_ != nullptr; }
    bool isFullScreen() const override { return fullScreen_; }
    String renderDeviceName(bool hardware) const override;

    /// Whether the fixed list holds the size.
    static bool isListedSize(std::int32_t width, std::int32_t height);

private:
    bool fullScreen_;
    Ref<Image> screen_;
};
