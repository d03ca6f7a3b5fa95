#include "engine/display/HeadlessDisplay.h"

#include <algorithm>
#include <iterator>

#include "engine/display/DisplayManager.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/PixelFormat.h"

namespace {

struct Size {
    std::int32_t width;
    std::int32_t height;
};

constexpr Size kListedSizes[] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},
                                 {1280, 720}, {1280, 1024}, {1600, 1200}, {1920, 1080}};

class HeadlessDisplayDevice : public DisplayDevice {
public:
    String className() const override { return String("HeadlessDisplayDevice"); }
    String deviceName() const override { return String("headless"); }
    bool hasHardware() const override { return false; }
    Display* createDisplay(bool fullScreen) override { return new HeadlessDisplay(fullScreen); }
};

}  // namespace

HeadlessScreen& headlessScreen() {
    static HeadlessScreen screen;
    return screen;
}

void resetHeadlessScreenForTests() { headlessScreen() = HeadlessScreen(); }

bool registerHeadlessDisplayDevice(DisplayManager& manager) {
    if (!headlessScreen().deviceAvailable) return false;
    Ref<HeadlessDisplayDevice> device = makeRef<HeadlessDisplayDevice>();
    manager.addDevice(device.get());
    return true;
}

String HeadlessDisplay::className() const { return String("HeadlessDisplay"); }

void HeadlessDisplay::destroy() { screen_.reset(); }

bool HeadlessDisplay::isListedSize(std::int32_t width, std::int32_t height) {
    return std::any_of(std::begin(kListedSizes), std::end(kListedSizes),
                       [&](const Size& size) { return size.width == width && size.height == height; });
}

bool HeadlessDisplay::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    HeadlessScreen& screen = headlessScreen();
    screen.requests.push_back({width, height, depth});
    const std::int32_t actualDepth = depth == 0 ? screen.desktopDepth : depth;
    if (!isListedSize(width, height)) return false;
    if (actualDepth != 16 && actualDepth != 32) return false;
    // A window always has the desktop's depth.
    if (!fullScreen_ && actualDepth != screen.desktopDepth) return false;
    if (screen.acceptsMode && !screen.acceptsMode(width, height, actualDepth)) return false;

    Ref<Image> image;
    if (actualDepth == 16) {
        image = makeRef<Image16>(PixelFormat::rgb565(), Point(width, height));
    } else {
        image = makeRef<Image32>(Point(width, height));
    }
    if (image->pixels() == nullptr) return false;
    screen_ = std::move(image);
    return true;
}

String HeadlessDisplay::renderDeviceName(bool) const { return String("software"); }
