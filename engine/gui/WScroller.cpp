/*
 * Turns mouse input into integer values and posts events about them, for three controls. In the
 * scroller, setPosition is the central path: it clamps, rebuilds the knob and posts if the integer
 * changed, and arrow steps, track clicks and limit changes go through it. A knob drag works the
 * other way round, deriving the position from the knob's place. The scroll bar puts two arrow
 * buttons around a scroller and hands its callback straight to it. The slider maps the pointer to
 * a value at one pixel per unit.
 */
#include "engine/gui/WScroller.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/WButton.h"
#include "engine/style/Style.h"

namespace {

/// Truncates toward zero like the drawing conversions do.
std::int32_t truncated(float v) { return static_cast<std::int32_t>(v); }

}  // namespace

int ScrollEvent::eventType() {
    static const int index = registerEventType("scroll");
    return index;
}

int SliderChangedEvent::eventType() {
    static const int index = registerEventType("slider changed");
    return index;
}

// ---- WScroller -------------------------------------------------------------------

WScroller::WScroller(WWindow* parent, const Rect& rect, const EventCallback& onScroll)
    : WWindow(parent, rect), onScroll_(onScroll) {
    ScrollEvent::eventType();
    updateKnob();
}

WScroller::~WScroller() = default;

// A maximum below the minimum counts as an empty range: minimum 20 and maximum 5 give 0, not -15.
std::int32_t WScroller::range() const { return std::max(minimum_, maximum_) - minimum_; }

// An empty range still gives a page of 1, so updateKnob then finds that everything fits.
std::int32_t WScroller::effectivePage() const { return std::max(1, std::min(pageSize_, range())); }

// A page of 10 cuts a line step of 25 to 9. A page of 1 would leave 0, so the result is raised to
// 1 and an arrow can still move.
std::int32_t WScroller::lineAmount() const { return std::max(1, std::min(lineStep_, effectivePage() - 1)); }

// The default page of 10 and line of 1 give 9, so one line of the old page stays in view after a
// track click.
std::int32_t WScroller::pageAmount() const { return std::max(1, effectivePage() - lineAmount()); }

void WScroller::postScroll() {
    // The event lives on the stack, so its pointer is good only until this function returns.
    ScrollEvent event(this, position_);
    onScroll_.post(&event);
}

void WScroller::setPosition(std::int32_t position, bool) {
    const std::int32_t before = truncated(displayedPosition_);
    // With nothing to scroll the page is wider than the range; the top stays at the minimum.
    const std::int32_t highest = std::max(minimum_, std::max(minimum_, maximum_) - effectivePage());
    position_ = std::clamp(position, minimum_, highest);
    displayedPosition_ = static_cast<float>(position_);
    updateKnob();
    // Compared after clamping, so asking to go past an end where the scroller already stands posts
    // nothing.
    if (truncated(displayedPosition_) != before) postScroll();
}

void WScroller::setMinimum(std::int32_t minimum) {
    minimum_ = minimum;
    // Clamps again under the new limit and posts if that moves the position: with the other
    // defaults, raising the minimum to 20 takes position 0 to 20.
    setPosition(position_);
}

void WScroller::setMaximum(std::int32_t maximum) {
    maximum_ = maximum;
    setPosition(position_);
}

void WScroller::setPageSize(std::int32_t pageSize) {
    pageSize_ = pageSize;
    // A position beyond the new last page stays until the next setPosition, so follow a larger
    // page with one, as WTextList::updateScroll does.
    updateKnob();
}

void WScroller::updateKnob() {
    const std::int32_t h = height();
    const std::int32_t page = effectivePage();
    const std::int32_t span = range();
    // When this is false, span exceeds page, so neither division below has a zero divisor.
    allFits_ = !(span > page);
    if (allFits_) {
        knobHeight_ = h;
        knobTop_ = 0;
    } else {
        // Height 200, range 100 and page 50 give a knob of 100. At position 25 its top is 25 / 50
        // of the free 100 pixels, so 50.
        knobHeight_ = std::max(kMinimumKnob,
                               truncated(static_cast<float>(page) / static_cast<float>(span) * static_cast<float>(h)));
        knobTop_ = truncated((displayedPosition_ - static_cast<float>(minimum_)) / static_cast<float>(span - page) *
                             static_cast<float>(h - knobHeight_));
    }
    invalidate();
}

bool WScroller::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    const std::int32_t y = point.y;
    // Read before captureMouse below, so that a further press while the mouse is held does not
    // page again.
    const bool captured = hasWindowFlag(kCaptured);
    if (y >= knobTop_ && y < knobTop_ + knobHeight_) {
        dragging_ = true;
        dragOffset_ = y - knobTop_;
        dragStartPosition_ = truncated(displayedPosition_);
        setPosition(dragStartPosition_);
    } else if (y >= knobTop_ + knobHeight_ && !captured) {
        setPosition(position_ + pageAmount());
    } else if (y < knobTop_ && !captured) {
        setPosition(position_ - pageAmount());
    }
    // A track click captures too. Moves are then ignored because dragging_ is false, and
    // WScrollBar::step ignores the arrows until the release.
    captureMouse();
    return true;
}

bool WScroller::onMouseMove(const Point& point, std::uint16_t) {
    if (!hasWindowFlag(kCaptured) || !dragging_) return true;
    const std::int32_t travel = height() - knobHeight_;
    const std::int32_t before = position_;
    // The knob follows the pointer pixel by pixel. Going through updateKnob would make it jump
    // between the places of whole positions.
    knobTop_ = std::clamp(point.y - dragOffset_, 0, std::max(0, travel));
    // A knob as tall as the track has nowhere to go: the position stays at
    // the minimum instead of dividing by a travel of zero.
    position_ = minimum_;
    if (travel > 0) {
        // The inverse of updateKnob: with a travel of 100, range 100 and page 50, a knob top of 50
        // gives position 25.
        position_ = truncated(static_cast<float>(knobTop_) / static_cast<float>(travel) *
                              static_cast<float>(range() - effectivePage())) +
                    minimum_;
    }
    displayedPosition_ = static_cast<float>(position_);
    if (position_ != before && notifyWhileDragging) postScroll();
    invalidate();
    return true;
}

bool WScroller::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    if (!hasWindowFlag(kCaptured)) return true;
    dragging_ = false;
    // Ends a drag with an event if the position differs from where it began; with
    // notifyWhileDragging off, this is the drag's one event.
    if (truncated(displayedPosition_) != dragStartPosition_) postScroll();
    releaseMouse();
    return true;
}

void WScroller::draw(DrawContext& context) {
    if (allFits_ && !showWhenFitting) return;
    const std::int32_t w = width();
    const ColorVector& c = color();
    // Drawn 2 pixels smaller on each side than the area onMousePress takes as the knob.
    const Rect knob(2, knobTop_ + 2, w - 2, knobTop_ + knobHeight_ - 2);
    context.rect(knob, Style::toColor(guicolour::scaled(c, 0.6f)), 1, nullptr);
    context.rect(knob, Style::toColor(guicolour::scaled(c, 0.3f)), 0, nullptr);
    context.rect(Rect(0, 0, w, height()), Style::toColor(guicolour::scaled(c, 0.25f)), 0, nullptr);
}

// ---- WScrollBar ------------------------------------------------------------------

WScrollBar::WScrollBar(WWindow* parent, const Rect& rect, const EventCallback& onScroll) : WWindow(parent, rect) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    // The arrows are squares as wide as the bar. A bar 16 by 200 has them at 0..16 and 184..200,
    // with the scroller at 16..184 between them.
    upButton_ = new WImageButton(this, Point(0, 0), EventCallback(this, &WScrollBar::onUpArrow),
                                 String("gui/btn/scrollu_up"), String("gui/btn/scrollu_dn"), true);
    downButton_ = new WImageButton(this, Point(0, h - w), EventCallback(this, &WScrollBar::onDownArrow),
                                   String("gui/btn/scrolld_up"), String("gui/btn/scrolld_dn"), true);
    scroller_ = new WScroller(this, Rect(0, w, w, h - w), onScroll);
    // Has to follow the three creations, because setColor forwards to all the children and their
    // pointers hold nothing usable before.
    setColor(controls::styleOf(*this).color_consoleGreen);
}

WScrollBar::~WScrollBar() = default;

void WScrollBar::setColor(const ColorVector& color) {
    WWindow::setColor(color);
    upButton_->setColor(color);
    downButton_->setColor(color);
    scroller_->setColor(color);
}

void WScrollBar::layout() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    upButton_->setRect(Rect(0, 0, w, w));
    downButton_->setRect(Rect(0, h - w, w, h));
    scroller_->setRect(Rect(0, w, w, h - w));
}

void WScrollBar::step(std::int32_t direction) {
    if (scroller_->hasWindowFlag(kCaptured)) return;
    scroller_->setPosition(scroller_->position() + direction * scroller_->lineAmount());
}

void WScrollBar::onUpArrow(ButtonPressEvent*) { step(-1); }

void WScrollBar::onDownArrow(ButtonPressEvent*) { step(1); }

// ---- WSlider ---------------------------------------------------------------------

WSlider::WSlider(WWindow* parent, const Point& position, std::int32_t range, std::int32_t value,
                 const EventCallback& onChange, bool vertical)
    : WWindow(parent, vertical ? Rect(position.x, position.y, position.x + 16, position.y + range + 4)
                               : Rect(position.x, position.y, position.x + range + 4, position.y + 16)),
      onChange_(onChange),
      vertical_(vertical),
      range_(std::max(0, range)) {
    SliderChangedEvent::eventType();
    setValue(value);
}

WSlider::~WSlider() = default;

void WSlider::setValue(std::int32_t value) {
    // The constructor raises range_ to at least 0, as std::clamp needs a lower bound no greater
    // than the upper.
    value_ = std::clamp(value, 0, range_);
    invalidate();
}

void WSlider::track(const Point& point) {
    // The track starts 2 pixels in: with a range of 100, a pointer at 52 gives 50, and one at 110
    // gives 100.
    value_ = std::clamp((vertical_ ? point.y : point.x) - 2, 0, range_);
    // Posted on every call, even when the value has not changed.
    SliderChangedEvent event(this, value_, range_);
    onChange_.post(&event);
    invalidate();
}

bool WSlider::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    controls::playSound(pressSound);
    captureMouse();
    track(point);
    return true;
}

bool WSlider::onMouseMove(const Point& point, std::uint16_t) {
    if (hasWindowFlag(kCaptured)) track(point);
    return true;
}

bool WSlider::onMouseRelease(const Point&, std::uint8_t button, std::uint16_t) {
    controls::playSound(releaseSound);
    if (button != controls::kLeftButton) return true;
    // Nothing is posted here, since the last press or move already sent the final value.
    releaseMouse();
    invalidate();
    return true;
}

void WSlider::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    if (vertical_) {
        style.drawSunkenFrame(context, Rect(3, 2, 6, range_ + 2), false);
        style.drawRaisedFrame(context, Rect(0, value_, 10, value_ + 4), false);
    } else {
        style.drawSunkenFrame(context, Rect(2, 3, range_ + 2, 6), false);
        // The knob is 4 pixels wide from value_, so its middle, value_ + 2, lies where track reads
        // that same value.
        style.drawRaisedFrame(context, Rect(value_, 0, value_ + 4, 10), false);
    }
}
