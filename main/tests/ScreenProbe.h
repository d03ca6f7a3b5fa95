#pragma once
// What the smoke tests that look at the virtual screen share: its size, how
// the characters' pixels stand out, and screens of the program's 800 x 600
// front end compared with the pictures of the data.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Color.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "platform/window/XTestInput.h"
#include "tests/support/gui/LayoutCheck.h"
#include "tests/support/gui/ScreenDriver.h"

namespace screenprobe {

/// The virtual display's screen.
inline constexpr int kWidth = 1024, kHeight = 768;

/// The characters' outline is near black; the ground and walls have no such pixel.
inline bool isOutline(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 40 && ((pixel >> 8) & 0xFF) < 40 && (pixel & 0xFF) < 40;
}

/// A screen taken from the virtual display, read in the 800 x 600
/// coordinates of the program's screen (full screen fits it to 1024 x 768).
struct FittedShot {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    bool take() { return platform::xtest::screenImage(pixels, width, height) && width == kWidth && height == kHeight; }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * 128 / 100) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x * 128 / 100)];
    }
};

/// The largest difference of one channel between a screen word and a colour.
inline int channelDistance(std::uint32_t pixel, const Color& colour) {
    const int r = static_cast<int>(pixel >> 16 & 0xFF) - colour.r;
    const int g = static_cast<int>(pixel >> 8 & 0xFF) - colour.g;
    const int b = static_cast<int>(pixel & 0xFF) - colour.b;
    return std::max({std::abs(r), std::abs(g), std::abs(b)});
}

/// A picture of the data as the formats read it, held locked for reading.
struct PictureSample {
    Ref<Image> image;
    explicit PictureSample(const char* name) : image(imageFormatManager().loadImage(String(name))) {
        if (image) image->lock();
    }
    ~PictureSample() {
        if (image) image->unlock();
    }
    PictureSample(const PictureSample&) = delete;
    PictureSample& operator=(const PictureSample&) = delete;
    Color at(int x, int y) const { return image->getPixel(Point(x, y)); }
};

/// Clicks the control through the X server, as a person's pointer does,
/// where the full-screen fitting shows the program's 800 x 600 screen; false
/// (and no click) when the control has no room or another window would take
/// the click there.
inline bool clickControl(WWindow& control) {
    WWindowManager* windows = control.windowManager();
    if (windows == nullptr || control.width() <= 0 || control.height() <= 0) return false;
    const Point centre = guidrive::centreOnScreen(control);
    WWindow* taker = guicheck::windowTakingClickAt(*windows, centre);
    if (taker == nullptr || (taker != &control && !taker->isDescendantOf(&control))) return false;
    return platform::xtest::movePointer(centre.x * 128 / 100, centre.y * 128 / 100) && platform::xtest::clickButton(1);
}

/// A screen of 16 bits a pixel and the fitting to the screen move a colour this far at most.
inline constexpr int kPictureTolerance = 20;

}  // namespace screenprobe
