#include "common/WQELStatus.h"

#include <ctime>
#include <map>

#include "common/Language.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"

namespace {

std::function<std::int64_t()>& clockHook() {
    static std::function<std::int64_t()> hook;
    return hook;
}

std::int64_t now() { return clockHook() ? clockHook()() : currentTimeMs(); }

std::uint32_t& waitSeed() {
    static std::uint32_t seed =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))) * 214013u + 2531011u;
    return seed;
}

/// A completed state (1.0) has been shown; shared by every wait screen.
bool completeShown = false;

/// Live wait screens per window manager: the tick stays suspended until the last one goes.
std::map<WWindowManager*, std::int32_t>& suspensions() {
    static std::map<WWindowManager*, std::int32_t> counts;
    return counts;
}

/// The top of the window's tree: work that runs inside one call holds the
/// whole screen, so the wait screen covers it all, not only a smaller parent.
WWindow* screenOf(WWindow* window) {
    while (window->parent() != nullptr) window = window->parent();
    return window;
}

ColorVector scaled(const ColorVector& colour, float factor) {
    return ColorVector(colour.r * factor, colour.g * factor, colour.b * factor);
}

}  // namespace

// ---- The bar ----------------------------------------------------------------------------

WQELProgressBar::~WQELProgressBar() = default;

void WQELProgressBar::draw(DrawContext& context) {
    const Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    context.rect(Rect(0, 0, w, h), Style::toColor(scaled(style.color_consoleGreen, 0.75f)), 1, nullptr);
    context.rect(Rect(2, 2, w - 2, h - 2), Color(0, 0, 0, 255), 1, nullptr);
    context.rect(Rect(2, 2, 2 + fillWidth(), h - 2), Style::toColor(scaled(style.color_consoleGreen, 0.5f)), 1,
                 nullptr);
}

// ---- The screen ----------------------------------------------------------------------------

void WQELStatus::setClockForTests(std::function<std::int64_t()> clock) { clockHook() = std::move(clock); }
void WQELStatus::setWaitSeedForTests(std::uint32_t seed) { waitSeed() = seed; }
void WQELStatus::resetForTests() { completeShown = false; }

WQELStatus::WQELStatus(WWindow* parent)
    : WWindow(screenOf(parent), Rect(0, 0, screenOf(parent)->width(), screenOf(parent)->height())), nextUpdate_(now()) {
    // Drawn in the style of the window the work belongs to.
    setStyle(parent->style());
    setFont(parent->font());
    waitSeed() = waitSeed() * 214013u + 2531011u;
    pictureNumber_ = static_cast<std::int32_t>(((waitSeed() >> 16) & 0x7fffu) % kPictures) + 1;
    String name;
    name.format("gui/wait/wait%d.jpg", static_cast<int>(pictureNumber_));
    picture_ = new WPicture(this, Point(0, 0), name);
    const std::int32_t pw = picture_->width();
    const std::int32_t ph = picture_->height();
    bar_ = new WQELProgressBar(this, Rect(20, ph - 75, pw - 20, ph - 57));
    caption_ = new WQELText(this, Rect(25, ph - 75, 225, ph - 57), String(), 0);
    layout();
    if (WWindowManager* manager = windowManager()) {
        // The pointer waits over every window while the work runs: none under it answers.
        if (suspensions()[manager]++ == 0) manager->setBusyCursor(controls::styleOf(*this).cursor_wait);
        manager->suspendTick = true;
    }
}

WQELStatus::~WQELStatus() {
    WWindowManager* manager = windowManager();
    const auto found = suspensions().find(manager);
    if (manager == nullptr || found == suspensions().end()) return;
    if (--found->second > 0) return;
    suspensions().erase(found);
    manager->suspendTick = false;
    manager->setBusyCursor(nullptr);
}

void WQELStatus::layout() {
    const WWindow* owner = parent();
    if (owner == nullptr) return;
    const std::int32_t left = (owner->width() - picture_->width()) / 2;
    const std::int32_t top = (owner->height() - picture_->height()) / 2;
    picture_->moveTo(Point(left, top));
    const std::int32_t bottom = top + picture_->height();
    bar_->moveTo(Point(left + 20, bottom - 75));
    caption_->moveTo(Point(left + 25, bottom - 75));
}

void WQELStatus::onParentResized(const Point&) { layout(); }

void WQELStatus::setText(const String& key) {
    String text = Language::interfaceTexts.Find(key);
    if (text.empty()) text = key;
    caption_->setText(text);
}

void WQELStatus::setFraction(float fraction) {
    if (fraction < 1.0f) {
        completeShown = false;
    } else {
        if (completeShown) return;
        completeShown = true;
    }
    const std::int64_t time = now();
    if (time <= nextUpdate_ && !completeShown) return;
    bar_->setProgress(fraction);
    if (WWindowManager* manager = windowManager()) {
        if (manager->application() != nullptr) manager->application()->runOneFrame();
    }
    // From the previous due time, but never behind now: a slow step must not
    // be followed by a burst of frames, one per call.
    nextUpdate_ += kFrameMs;
    if (nextUpdate_ < time) nextUpdate_ = time + kFrameMs;
}

void WQELStatus::draw(DrawContext& context) {
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 255), 1, nullptr);
}

bool WQELStatus::canClose() {
    cancelled_ = true;
    return false;
}

bool WQELStatus::onMousePress(const Point&, std::uint8_t, std::uint16_t) { return true; }

bool WQELStatus::onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) { return true; }
