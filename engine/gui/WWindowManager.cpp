#include "engine/gui/WWindowManager.h"

#include <algorithm>

#include "engine/image/Image.h"
#include "engine/profile/Profile.h"
#include "engine/time/Clock.h"

namespace {

/// Whether the window or one of its ancestors is the given one.
bool isWithin(const WWindow* window, const WWindow* ancestor) {
    for (const WWindow* w = window; w != nullptr; w = w->parent()) {
        if (w == ancestor) return true;
    }
    return false;
}

/// Whether the window or a window below it is still in use.
bool isInUse(const WWindow* window) {
    if (window->isModalRunning() || window->isBusy()) return true;
    for (const WWindow* child : window->children()) {
        if (isInUse(child)) return true;
    }
    return false;
}

}  // namespace

WWindowManager::WWindowManager(ApplicationLoop* application, Style* style)
    : application_(application), style_(style), root_(new WWindow(nullptr)) {
    root_->manager_ = this;
}

WWindowManager::~WWindowManager() {
    deleteQueue_.clear();
    modalStack_.clear();
    WWindow* root = root_;
    root_ = nullptr;
    delete root;
}

void WWindowManager::openDisplay(Display* display) {
    display_ = Ref<Display>::share(display);
    if (display == nullptr) return;
    if (Image* screen = display->screenImage()) resizeRoot(screen->width(), screen->height());
}

void WWindowManager::setCursorMode(const String& mode) {
    if (mode.compare(String("hardware")) == 0 && (display_ == nullptr || !display_->hasHardwareCursor())) {
        cursorMode_ = "software";
        return;
    }
    cursorMode_ = mode;
}

void WWindowManager::queueDelete(WWindow* window) {
    if (window == nullptr || window == root_) return;
    if (std::find(deleteQueue_.begin(), deleteQueue_.end(), window) == deleteQueue_.end()) {
        deleteQueue_.push_back(window);
    }
}

void WWindowManager::forgetWindow(WWindow* window) {
    deleteQueue_.erase(std::remove(deleteQueue_.begin(), deleteQueue_.end(), window), deleteQueue_.end());
    modalStack_.erase(std::remove(modalStack_.begin(), modalStack_.end(), window), modalStack_.end());
}

void WWindowManager::flushDeletes() {
    // Deleting a window deletes its children, which leave the queue through
    // forgetWindow; so take one window at a time from a fresh look at the queue.
    std::vector<WWindow*> kept;
    while (!deleteQueue_.empty()) {
        WWindow* window = deleteQueue_.front();
        deleteQueue_.erase(deleteQueue_.begin());
        if (isInUse(window)) {
            kept.push_back(window);
            continue;
        }
        // A queued ancestor deletes it anyway; deleting it first is the same.
        delete window;
        kept.erase(std::remove_if(kept.begin(), kept.end(), [window](WWindow* w) { return isWithin(w, window); }),
                   kept.end());
    }
    deleteQueue_ = std::move(kept);
}

void WWindowManager::tick() {
    static Profile section("WWindowManager::tick");
    ProfileScope scope(&section);
    if (!suspended_) root_->tickAll();
    if (WWindow* modal = modalWindow()) modal->activeTickAll();
}

void WWindowManager::refresh() {
    const std::int64_t now = currentTimeMs();
    frameDeltaMs_ = lastFrameMs_ < 0 ? 0 : now - lastFrameMs_;
    lastFrameMs_ = now;
    if (fpsWindowStartMs_ < 0) fpsWindowStartMs_ = now;
    ++fpsFrames_;
    if (now - fpsWindowStartMs_ >= 1000) {
        framesPerSecond_ = static_cast<float>(fpsFrames_) * 1000.0f / static_cast<float>(now - fpsWindowStartMs_);
        fpsFrames_ = 0;
        fpsWindowStartMs_ = now;
    }
    rootDraw();
}

void WWindowManager::rootDraw() {
    static Profile section("WWindowManager::rootDraw()");
    ProfileScope scope(&section);
    ++frameCount_;
    root_->drawAll();
}

void WWindowManager::runModal(WWindow* window, bool& running) {
    if (application_ == nullptr) return;
    modalStack_.push_back(window);
    application_->loop(running);
    // The window may be gone already (deleted with an ancestor); forgetWindow
    // then took it off the stack.
    auto found = std::find(modalStack_.rbegin(), modalStack_.rend(), window);
    if (found != modalStack_.rend()) modalStack_.erase(std::next(found).base());
}

void WWindowManager::clearDirtyRegions() {
    for (std::vector<Rect>& list : dirtyRegions_) list.clear();
}

void WWindowManager::resizeRoot(std::int32_t width, std::int32_t height) { root_->setArea(Rect(0, 0, width, height)); }

void WWindowManager::invalidateAll() { root_->invalidateAll(); }
