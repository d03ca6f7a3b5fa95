// The screen while running: mode changes and screenshots.

#include "common/Language.h"
#include "engine/display/DisplayEvents.h"
#include "engine/event/EventManager.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/BmpFormat.h"
#include "engine/format/JpegFormat.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BOStream.h"
#include "engine/window/KeyEvent.h"
#include "game/world/World.h"
#include "std_app/StandardApplication.h"
#include "std_app/StdAppInternal.h"

namespace {

using stdappinternal::kStdAppSource;
constexpr const char* kScreenshotFolder = "screenshots";
/// The engine key code of Print Screen ("printscr").
constexpr std::uint8_t kPrintScreenKey = 6;

const char* screenshotExtension(std::int32_t format) {
    switch (format) {
        case StandardApplication::kScreenshotBmp:
            return "bmp";
        case StandardApplication::kScreenshotPng:
            return "png";
        default:
            return "jpg";
    }
}

/// The first "fqel%04d.<ext>" that no listed name equals without regard to case.
String nextScreenshotName(const FolderListing& listing, const char* extension) {
    String name;
    for (std::uint32_t n = 0;; ++n) {
        name.format("fqel%04u.%s", n, extension);
        bool taken = false;
        for (const String& listed : listing.names) {
            if (listed.compareNoCase(name) == 0) {
                taken = true;
                break;
            }
        }
        if (!taken) return name;
    }
}

}  // namespace

bool StandardApplication::setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    if (modeChangeUnderway_ || !display_) return false;

    Image* screen = display_->getScreenImage();
    // A window always has the desktop's depth, which a request of 0 stands for.
    const std::int32_t currentDepth = display_->isFullscreen() && screen != nullptr ? screen->format().bitsPerPixel : 0;
    if (screen != nullptr && screen->width() == width && screen->height() == height && currentDepth == depth) {
        return true;
    }

    modeChangeUnderway_ = true;
    if (!display_->setMode(width, height, depth)) {
        modeChangeUnderway_ = false;
        return false;
    }
    if (display_->isRendering3D() && !render_) {
        modeChangeUnderway_ = false;
        return false;
    }
    // The window manager resizes the root and repaints when the display
    // reports the change.
    DisplayChangeEvent change(display_.get());
    eventManager().postEvent(&change);
    modeChangeUnderway_ = false;
    return true;
}

void StandardApplication::printScreen() {
    Image* screen = display_ ? display_->getScreenImage() : nullptr;
    if (screen == nullptr) return;
    const char* extension = screenshotExtension(screenshotFormat);

    FolderListing listing;
    fileManager().getFolder(String(kScreenshotFolder), listing);
    const String name = nextScreenshotName(listing, extension);

    const String path = FileManager::makePath(String(kScreenshotFolder), name, String());
    // Through the editors' save: the folder is made in the first search
    // folder, and a shot that cannot be written says why instead of "saved".
    const String why = writeSaveFile(path, [&](const String& at) {
        const Ref<File> file = fileManager().openRef(at, 2);
        if (!file) return false;
        BOStream out(true, file.get());
        bool written = true;
        switch (screenshotFormat) {
            case kScreenshotBmp:
                written = writeBmpImage(*screen, out) > 0;
                break;
            case kScreenshotPng:
                // The file stays behind, empty.
                reportWarning(kStdAppSource, 162, "png write not implemented yet");
                break;
            default: {
                Status silent;
                written = writeJpegImage(*screen, out, jpegQuality, &silent) > 0;
                break;
            }
        }
        out.sync();
        return written && !out.failed() && file->commit();
    });
    if (!why.empty()) {
        reportWarning(kStdAppSource, __LINE__, "Failed to write screenshot %s: %s", path.c_str(), why.c_str());
        // In play the message list tells it without stopping the game; elsewhere a box.
        if (theWorld != nullptr)
            theWorld->postMessage(String("Screen not saved: ") + why, 0);
        else if (windowManager_)
            failedWriteBox(windowManager_->root(), path, why);
        return;
    }
    if (theWorld != nullptr) theWorld->postMessage(Language::interfaceTexts.lookup(String("log_printScreen")), 0);
}

void StandardApplication::onKeyPress(KeyPressEvent*) {}

void StandardApplication::onKeyRelease(KeyReleaseEvent* event) {
    if (event != nullptr && event->key == kPrintScreenKey) printScreen();
}
