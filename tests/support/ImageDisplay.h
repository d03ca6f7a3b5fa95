/*
 * Serves a caller's image as the screen, so drawing lands straight in that image and the flush and
 * begin/end steps have nothing to do. Mode changes are refused, which leaves the image as the test
 * made it.
 */
#pragma once
// A display whose screen is an image the test made, in any layout.

#include <utility>

#include "engine/display/Display.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"

namespace testsupport {

class ImageDisplay : public Display {
public:
    explicit ImageDisplay(Ref<Image> screen) : screen_(std::move(screen)) {}

    // Drops this display's reference only. Afterwards canDraw is false and getScreenImage returns
    // null.
    void destroy() override { screen_ = nullptr; }
    bool setMode(DisplayMode&) override { return false; }
    bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return false; }
    void listModes(std::vector<DisplayMode*>&) override {}
    String getRenderName(bool) const override { return String(); }
    Image* getScreenImage() override { return screen_.get(); }
    bool canDraw() override { return screen_ != nullptr; }
    void flush(const Region&, const Region*) override {}
    bool isPageFlipping() const override { return false; }
    bool isFullscreen() const override { return false; }
    void beginDraw() override {}
    void endDraw() override {}

private:
    Ref<Image> screen_;
};

}  // namespace testsupport
