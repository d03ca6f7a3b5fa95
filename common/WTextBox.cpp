/*
 * Keeps a growing list of lines and draws the part that the scroll bar's position uncovers.
 * Positions are in pixels: addLine widens the scroller's range by one line height at a time, and
 * draw converts the position back to a first line. The position lives only in the scroller, which
 * both methods ask for it.
 */
#include "common/WTextBox.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WScroller.h"
#include "engine/style/Style.h"

namespace {

/// The panel's margins around the lines.
constexpr std::int32_t kTextLeft = 10;
constexpr std::int32_t kTextTop = 5;
constexpr std::int32_t kFrame = 2;
/// The range holds the lines and the panel's margins.
constexpr std::int32_t kRangeMargin = 6;

}  // namespace

WTextBox::WTextBox(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    font_ = controls::styleOf(*this).font_console;
    // Without a font the height is still 3, so the scroll arithmetic keeps working though draw
    // shows no text.
    lineHeight_ = (font_ != nullptr ? font_->getHeight() : 0) + 3;
    const std::int32_t w = width();
    const std::int32_t h = height();
    scrollBar_ = new WScrollBar(this, Rect(w - kBarWidth, kFrame, w - kFrame, h - kFrame),
                                EventCallback(this, &WTextBox::onScroll));
    WScroller* bar = scroller();
    bar->setPageSize(h);
    bar->setMinimum(0);
    bar->setMaximum(0);
    bar->setLineStep(lineHeight_);
    scrollBar_->hide();
}

WTextBox::~WTextBox() = default;

WScroller* WTextBox::scroller() const { return scrollBar_->scroller(); }

std::int32_t WTextBox::endPosition() const {
    const WScroller* bar = scroller();
    const std::int32_t hi = std::max(bar->minimum(), bar->maximum());
    const std::int32_t range = hi - bar->minimum();
    // At least 1 is taken off even for an empty range. The empty box therefore has the end
    // position -1, and position 0 counts as being at the end when the first line arrives. With a
    // page of 100 and a range of 136 the end is 36; a range of 45 that fits gives 0.
    const std::int32_t visible = std::max(1, std::min(bar->pageSize(), range));
    return hi - visible;
}

void WTextBox::addLine(const String& line) {
    lines_.push_back(line);
    WScroller* bar = scroller();
    // Whether the user was at the end is read before the range grows.
    const bool atEnd = bar->position() >= endPosition();
    bar->setMaximum(static_cast<std::int32_t>(lines_.size()) * lineHeight_ + kRangeMargin);
    const bool fits = bar->range() <= bar->pageSize();
    if (fits && !bar->showWhenFitting)
        scrollBar_->hide();
    else
        scrollBar_->show();
    // For a view short of the end the new line starts below the visible part, so no text on screen
    // changes and no redraw is needed.
    if (!atEnd) return;
    bar->setPosition(endPosition(), false);
    invalidate();
}

void WTextBox::draw(DrawContext& context) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    controls::styleOf(*this).drawRaisedFrame(context, Rect(0, 0, w, h), true);
    // Also keeps the division by the line height below from dividing by zero.
    if (font_ == nullptr || lineHeight_ <= 0) return;
    font_->setColour(textColor_);
    const std::int32_t position = scroller()->position();
    const auto count = static_cast<std::int32_t>(lines_.size());
    // Clipped at the bar's edge whether or not the bar shows.
    const std::int32_t right = w - kBarWidth;
    for (std::int32_t i = std::max(0, position / lineHeight_); i < count; ++i) {
        const std::int32_t top = i * lineHeight_ - position + kTextTop;
        if (top > h - kFrame) break;
        const Rect clip(kTextLeft, std::max(top, kFrame), right, std::min(top + lineHeight_, h - kFrame));
        // A line starting exactly at the lower frame edge passes the break above but has no height
        // left to draw.
        if (clip.isEmpty()) continue;
        context.drawText(Point(kTextLeft, top), font_, lines_[static_cast<std::size_t>(i)], &clip);
    }
}

void WTextBox::onScroll(ScrollEvent*) { invalidate(); }
