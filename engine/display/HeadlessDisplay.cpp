/*
 * Plays the part of a screen with nothing but an image in memory, so mode changes, drawing and
 * flushes can run without a window. The constructor builds the mode list from one table of sizes;
 * setMode checks a request against that table and the shared HeadlessScreen, then puts a new
 * Image16 or Image32 in screen_. Drawing goes straight into that image, and flush just records its
 * regions. canDraw is false until a setMode succeeds and again after destroy.
 */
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

}  // namespace

Display* HeadlessDisplayDevice::createDisplay() { return new HeadlessDisplay(true); }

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

HeadlessDisplay::HeadlessDisplay(bool fullScreen) : fullScreen_(fullScreen) {
    DisplayMode windowed;
    windowed.name = "Windowed";
    windowed.flags = DisplayMode::kWindowed;
    modes_.push_back(windowed);
    // Depth is the outer loop: after the windowed entry at index 0, index 1 is "640 x 480 x 16"
    // and index 9 is "640 x 480 x 32".
    for (const std::int32_t depth : {16, 32}) {
        for (const Size& size : kListedSizes) {
            DisplayMode mode;
            mode.name.format("%ld x %ld x %ld", static_cast<long>(size.width), static_cast<long>(size.height),
                             static_cast<long>(depth));
            mode.width = size.width;
            mode.height = size.height;
            mode.depth = depth;
            const PixelFormat format = depth == 16 ? PixelFormat::rgb565() : PixelFormat::standard32();
            mode.redMask = format.redMask;
            mode.greenMask = format.greenMask;
            mode.blueMask = format.blueMask;
            modes_.push_back(mode);
        }
    }
}

String HeadlessDisplay::className() const { return String("HeadlessDisplay"); }

bool HeadlessDisplay::setMode(DisplayMode& mode) {
    const bool windowed = (mode.flags & DisplayMode::kWindowed) != 0;
    return setMode(mode.width, mode.height, windowed ? 0 : mode.depth);
}

// The pointers lead into modes_, so they last no longer than this display, and edits through them
// change its list.
void HeadlessDisplay::listModes(std::vector<DisplayMode*>& out) {
    out.clear();
    for (DisplayMode& mode : modes_) out.push_back(&mode);
}

void HeadlessDisplay::flush(const Region& region, const Region* more) {
    ++flushCount_;
    lastFlushed_ = region;
    if (more != nullptr) {
        lastFlushedMore_ = *more;
    } else {
        lastFlushedMore_.clear();
    }
}

void HeadlessDisplay::beginDraw() {
    if (screen_) screen_->beginPixelAccess();
}

void HeadlessDisplay::endDraw() {
    // The count check lets an endDraw pass when nothing is locked, for instance after setMode
    // swapped the image since beginDraw.
    if (screen_ && screen_->lockCount() > 0) screen_->endPixelAccess();
}

void HeadlessDisplay::destroy() { screen_.reset(); }

// Both numbers must match one entry: 1280 x 768 is refused although each number occurs in the
// table.
bool HeadlessDisplay::isListedSize(std::int32_t width, std::int32_t height) {
    return std::any_of(std::begin(kListedSizes), std::end(kListedSizes),
                       [&](const Size& size) { return size.width == width && size.height == height; });
}

bool HeadlessDisplay::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    HeadlessScreen& screen = headlessScreen();
    // Recorded before any check, so refused requests are in the list too, with depth 0 kept as 0.
    screen.requests.push_back({width, height, depth});
    const std::int32_t actualDepth = depth == 0 ? screen.desktopDepth : depth;
    if (!isListedSize(width, height)) return false;
    if (actualDepth != 16 && actualDepth != 32) return false;
    // A window always has the desktop's depth.
    if (!fullScreen_ && actualDepth != screen.desktopDepth) return false;
    // The hook sees the resolved depth: a request for 0 on a 32-bit desktop arrives as 32.
    if (screen.acceptsMode && !screen.acceptsMode(width, height, actualDepth)) return false;

    Ref<Image> image;
    if (actualDepth == 16) {
        image = makeRef<Image16>(PixelFormat::rgb565(), Point(width, height));
    } else {
        image = makeRef<Image32>(Point(width, height));
    }
    if (image->pixels() == nullptr) return false;
    // Replaced only once every check has passed; a refused mode leaves the previous image in use.
    screen_ = std::move(image);
    return true;
}

String HeadlessDisplay::getRenderName(bool) const { return String("software"); }
