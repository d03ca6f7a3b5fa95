/*
 * Runs a playlist through one MoviePlayer that the window owns. The first draw opens the player on
 * the stored list, each tick then advances it, and a finished player or a stop request leads to
 * finish. The started flag links draw and tick, so the list must be set before the first draw.
 */
#include "game/gui/screens/WMovieWindow.h"

#include "common/SafeDataPath.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Color.h"

WMovieWindow::WMovieWindow(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    // Movie names come from mission data: none may leave the data tree.
    player_.setNameCheck([](const String& name) { return isSafeDataPath(name); });
}

WMovieWindow::~WMovieWindow() { player_.close(); }

void WMovieWindow::setPlaylist(std::vector<String> playList) {
    playList_ = std::move(playList);
    if (windowManager() != nullptr) windowManager()->showCursor(false);
    invalidate();
}

void WMovieWindow::requestStop() { stopRequested_ = true; }

void WMovieWindow::draw(DrawContext& context) {
    if (started_) return;
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 255), 1, nullptr);
    started_ = true;
    Display* display = windowManager() != nullptr ? windowManager()->display() : nullptr;
    if (player_.open(display, playList_)) {
        player_.update(this);
        return;
    }
    // The list could not start, so the cursor that setPlaylist hid has to come back here, as tick
    // will not reach finish by itself.
    close(kClosedResult);
    if (windowManager() != nullptr) windowManager()->showCursor(true);
    started_ = false;
}

void WMovieWindow::tick() {
    if (!stopRequested_) {
        if (!player_.isFinished()) {
            if (started_) player_.update(this);
            return;
        }
        // Before the first draw nothing has been opened, so a player that already reports finished
        // must not close the window.
        if (!started_) return;
    }
    finish();
}

void WMovieWindow::finish() {
    stopRequested_ = false;
    player_.close();
    close(kClosedResult);
    if (windowManager() != nullptr) windowManager()->showCursor(true);
    started_ = false;
}

bool WMovieWindow::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    if (key == kReturnKey || key == kEscapeKey || key == kSpaceKey || key == kKeypadEnterKey) player_.nextMovie();
    return true;
}

bool WMovieWindow::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    player_.nextMovie();
    return true;
}
