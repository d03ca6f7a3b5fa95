#pragma once
// A display for tests of the modules above the display: a screen in memory
// with a fixed list of modes and no window. (Runs without a display use the
// DirectDraw displays over the surfaces' memory screen instead.) Tests shape the screen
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

/// The device of the headless display ("headless").
class HeadlessDisplayDevice : public DisplayDevice {
public:
    String className() const override { return String("HeadlessDisplayDevice"); }
    String getName() const override { return String("headless"); }
    Display* createDisplay() override;
};

/// Adds the headless device to the manager; false when it is not available.
bool registerHeadlessDisplayDevice(DisplayManager& manager);

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(bool fullScreen);

    String className() const override;

    void destroy() override;
    /// The windowed entry takes its stored size at the desktop's depth.
    bool setMode(DisplayMode& mode) override;
    /// Full screen: one of the listed modes at 16 or 32 bits. In a window:
    /// a listed size at the desktop's depth only.
    bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    /// The windowed entry, then every listed size at 16 and at 32 bits.
    void listModes(std::vector<DisplayMode*>& out) override;
    String getRenderName(bool hardware) const override;
    Image* getScreenImage() override { return screen_.get(); }
    bool canDraw() override { return screen_ != nullptr; }
    /// The screen image is the screen: a flush only counts and remembers.
    void flush(const Region& region, const Region* more) override;
    bool isPageFlipping() const override { return false; }
    bool isFullscreen() const override { return fullScreen_; }
    String getShortName() const override { return String("headless"); }
    void beginDraw() override;
    void endDraw() override;

    /// Whether the fixed list holds the size.
    static bool isListedSize(std::int32_t width, std::int32_t height);

    /// What the flushes brought to the screen (tests).
    std::int32_t flushCount() const { return flushCount_; }
    const Region& lastFlushed() const { return lastFlushed_; }
    const Region& lastFlushedMore() const { return lastFlushedMore_; }

private:
    bool fullScreen_;
    Ref<Image> screen_;
    std::vector<DisplayMode> modes_;
    std::int32_t flushCount_ = 0;
    Region lastFlushed_;
    Region lastFlushedMore_;
};
