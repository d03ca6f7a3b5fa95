#include "game/gui/screens/WMessageDisplay.h"

#include "common/WTextBox.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/style/Style.h"
#include "game/world/World.h"

namespace {

/// The first line's top and the lines' left edge.
constexpr std::int32_t kCurrentTextTop = 5;
constexpr std::int32_t kCurrentTextLeft = 10;

/// The mission clock the lines expire on: it stands still while no tick runs.
float missionSeconds() { return theWorld != nullptr ? theWorld->nextTickTime : 0.0f; }

}  // namespace

WCurrentTextBox::WCurrentTextBox(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    font_ = controls::styleOf(*this).font_consoleOutline;
    lineHeight_ = (font_ != nullptr ? font_->getHeight() : 0) + 3;
}

WCurrentTextBox::~WCurrentTextBox() {
    lines_.clear();
    expiryTimes_.clear();
}

void WCurrentTextBox::addLine(const String& line, float seconds) {
    const auto before = static_cast<std::int32_t>(lines_.size());
    lines_.push_back(line);
    expiryTimes_.push_back(missionSeconds() + seconds);
    expireLines();
    invalidateRect(
        Rect(0, before * lineHeight_ + kCurrentTextTop, width(), (before + 1) * lineHeight_ + kCurrentTextTop));
}

void WCurrentTextBox::expireLines() {
    const float now = missionSeconds();
    std::int32_t dirtyBottom = -1;
    while (!lines_.empty()) {
        const std::int32_t bottom = static_cast<std::int32_t>(lines_.size()) * lineHeight_ + kCurrentTextTop;
        // Only the oldest line's time counts: a younger short one waits behind it.
        if (expiryTimes_.front() > now && bottom < height()) break;
        if (dirtyBottom < 0) dirtyBottom = bottom;
        lines_.pop_front();
        expiryTimes_.pop_front();
    }
    if (dirtyBottom >= 0) invalidateRect(Rect(0, kCurrentTextTop, width(), dirtyBottom));
}

void WCurrentTextBox::draw(DrawContext& context) {
    if (font_ == nullptr) return;
    font_->setColour(controls::styleOf(*this).color_consoleGreen);
    std::int32_t top = kCurrentTextTop;
    for (const String& line : lines_) {
        context.drawText(Point(kCurrentTextLeft, top), font_, line, nullptr);
        top += lineHeight_;
    }
}

WMessageDisplay::WMessageDisplay(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    // Both keep their construction size when the display is later resized.
    current_ = new WCurrentTextBox(this, Rect(0, 0, width(), height()));
    history_ = new WTextBox(this, Rect(0, 0, width(), height() / 2));
    history_->hide();
    historyShown_ = false;
}
