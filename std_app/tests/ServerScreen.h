#pragma once
// The X server's screen as a smoke test reads it back: the application draws
// frames until a probe pixel shows what the test waits for, then the whole
// screen is read once.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "common/CommandLine.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Rect.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "std_app/GameApplication.h"
#include "tests/support/TempDrive.h"

namespace apptest {

struct ServerScreen {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; }
    /// The distinct colours of the rectangle.
    std::size_t colours(const Rect& r) const {
        std::set<std::uint32_t> seen;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) seen.insert(at(x, y));
        }
        return seen.size();
    }
    /// Whether the rectangle and the one of its size at the other origin hold the same pixels.
    bool same(const Rect& a, Point bOrigin) const {
        for (int y = 0; y < a.bottom - a.top; ++y) {
            for (int x = 0; x < a.right - a.left; ++x) {
                if (at(a.left + x, a.top + y) != at(bOrigin.x + x, bOrigin.y + y)) return false;
            }
        }
        return true;
    }
};

/// The screen's pixel is the colour, give or take 2 a channel (a 16-bit
/// screen rounds the pictures' colours); the failure says what it was.
inline testing::AssertionResult screenPixelIs(std::uint32_t pixel, int red, int green, int blue) {
    const int r = static_cast<int>(pixel >> 16 & 0xFF), g = static_cast<int>(pixel >> 8 & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    if (std::abs(r - red) <= 2 && std::abs(g - green) <= 2 && std::abs(b - blue) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << r << ", " << g << ", " << b << ") is not (" << red << ", " << green
                                       << ", " << blue << ")";
}

/// One frame of the application, the whole screen drawn again.
/// Starts the application on the data folder in a 1024 x 768 full screen,
/// which the 1024 x 768 server shows pixel for pixel.
inline bool startFullScreen(GameApplication& app, testsupport::TempDrive& drive, const char* dataFolder) {
    drive.write("qel.cfg", "{display.width} = {1024}\r\n{display.height} = {768}\r\n{display.bpp} = {32}\r\n");
    parseCommandLine({String("qel"), String("-path"), String(dataFolder), String("-nosound")});
    return app.init();
}

inline void drawFrame(GameApplication& app) {
    app.processEvents();
    app.windowManager()->root()->invalidate();
    app.draw();
}

/// Draws frames (at most 150, 20 ms apart) until the pixel at the probe is
/// ready, then reads the screen; false when it never was or could not be read.
inline bool waitForServerScreen(GameApplication& app, Point probe, const std::function<bool(std::uint32_t)>& ready,
                                ServerScreen& screen) {
    for (int attempt = 0; attempt < 150; ++attempt) {
        drawFrame(app);
        std::uint32_t pixel = 0;
        if (platform::xtest::screenPixel(probe.x, probe.y, pixel) && ready(pixel & 0xFFFFFF))
            return platform::xtest::screenImage(screen.pixels, screen.width, screen.height);
        platform::sleepMs(20);
    }
    return false;
}

}  // namespace apptest
