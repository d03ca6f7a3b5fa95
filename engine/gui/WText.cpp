/*
 * Draws a plain text label and a scrolling pane of laid-out text. The pane keeps its scroll offset
 * in pixels, while its bar counts pixels or, in whole-line mode, lines. Changes to text or size
 * pass through updateScroll, which clamps the offset and then sets up the bar; movements of the
 * bar come back through onScroll. A pinned view follows the end as text is added, so the pin flag
 * must be right before updateScroll runs.
 */
#include "engine/gui/WText.h"

#include <algorithm>
#include <deque>

#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WScroller.h"
#include "engine/image/ZarDrawState.h"
#include "engine/style/Style.h"

WText::WText(WWindow* parent, const Rect& rect, const String& text, int textFlags)
    : WText(parent, rect, text, nullptr, textFlags) {
    // The style is looked up through the window itself, so the font can be filled in only after
    // the delegated constructor has built it.
    labelFont_ = controls::styleOf(*this).font_console;
}

WText::WText(WWindow* parent, const Rect& rect, const String& text, Font* font, int textFlags)
    : WWindow(parent, rect), textFlags_(textFlags), labelFont_(font) {
    setAttribute(kMouseTransparent, true);
    setColor(controls::styleOf(*this).color_windowText);
    WWindow::setText(text);
}

WText::~WText() = default;

void WText::setTextFlags(int flags) {
    if (textFlags_ == flags) return;
    textFlags_ = flags;
    invalidate();
}

void WText::draw(DrawContext& context) {
    controls::styleOf(*this).drawText(context, labelFont_, color(), Rect(0, 0, width(), height()), text(), textFlags_,
                                      false);
}

// ---- WTextList -------------------------------------------------------------------

WTextList::WTextList(WWindow* parent, const Rect& rect, Font* font)
    : WWindow(parent, rect), scrollBar_(nullptr), layout_(new MarkupLayout()) {
    layout_->setFont(font);
    scrollBar_ = new WScrollBar(this, Rect(width() - kScrollBarWidth, 0, width(), height()),
                                EventCallback(this, &WTextList::onScroll));
    // The text wraps beside the bar, so the bar has to exist before this width is known.
    layout_->setWidth(width() - scrollBar_->width());
    updateScroll();
}

WTextList::~WTextList() {
    // With ownsLayout false the layout outlives the list, and deleting it is up to someone else.
    if (ownsLayout) delete layout_;
}

void WTextList::setFont(Font* font) {
    if (layout_ != nullptr) layout_->setFont(font);
}

std::int32_t WTextList::scrollLimit() const {
    if (!wholeLines_) return std::max(0, layout_->height() - height());
    // In whole-line mode the limit is a line's top, so the last page also starts on a full line.
    return lineTop(lastPageLine());
}

std::int32_t WTextList::lastPageLine() const {
    const std::deque<MarkupLine>& lines = layout_->lines();
    const auto count = static_cast<std::int32_t>(lines.size());
    std::int32_t first = count;
    std::int32_t rows = 0;
    while (first > 0) {
        rows += MarkupLayout::pitchOf(lines[static_cast<std::size_t>(first - 1)]);
        if (rows > height()) break;
        --first;
    }
    // A last line taller than the pane is shown from its top.
    return std::min(first, std::max(0, count - 1));
}

std::int32_t WTextList::lineAt(std::int32_t row) const {
    const std::deque<MarkupLine>& lines = layout_->lines();
    std::int32_t bottom = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        bottom += MarkupLayout::pitchOf(lines[line]);
        if (bottom > row) return static_cast<std::int32_t>(line);
    }
    return std::max(0, static_cast<std::int32_t>(lines.size()) - 1);
}

std::int32_t WTextList::lineTop(std::int32_t line) const {
    const std::deque<MarkupLine>& lines = layout_->lines();
    std::int32_t top = 0;
    // A line number past the end gives the full height of the lines.
    for (std::int32_t k = 0; k < line && k < static_cast<std::int32_t>(lines.size()); ++k)
        top += MarkupLayout::pitchOf(lines[static_cast<std::size_t>(k)]);
    return top;
}

void WTextList::showScrollBarAsNeeded() {
    const WScroller* scroller = scrollBar_->scroller();
    scrollBar_->setVisible(!scroller->allFits() || scroller->showWhenFitting);
}

void WTextList::updateScroll() {
    scrollBar_->show();
    const std::int32_t limit = scrollLimit();
    // The limit has just been worked out from the current text, so a pinned view moves to the new
    // end here.
    if (pinnedToEnd_) scrollOffset_ = limit;
    scrollOffset_ = std::clamp(scrollOffset_, 0, limit);
    std::int32_t maximum = layout_->height(), page = height(), position = scrollOffset_, step = kLineStep;
    if (wholeLines_) {
        // The bar counts lines: an arrow moves one, the knob's end is the last page.
        // Lines dropped from the front leave the view on a line's top again.
        position = lineAt(scrollOffset_);
        scrollOffset_ = lineTop(position);
        maximum = static_cast<std::int32_t>(layout_->lines().size());
        page = maximum - lastPageLine();
        step = 1;
    }
    WScroller* scroller = scrollBar_->scroller();
    // The maximum and page go first because setPosition clamps against both; an old, smaller
    // maximum would stop the position short. The position is a local copy, since setMaximum may
    // itself post a ScrollEvent and onScroll writes scrollOffset_.
    scroller->setMaximum(maximum);
    showScrollBarAsNeeded();
    scroller->setPageSize(page);
    showScrollBarAsNeeded();
    scroller->setPosition(position);
    scroller->setLineStep(step);
    invalidate();
}

void WTextList::setWholeLines(bool wholeLines) {
    if (wholeLines == wholeLines_) return;
    wholeLines_ = wholeLines;
    updateScroll();
}

bool WTextList::setText(const String& text, int mode) {
    if (mode == kAppendInPlace) {
        // The view stays where it is, pinned or not.
        const std::int32_t kept = scrollOffset_;
        layout_->append(text);
        // Unpinned first, or updateScroll would jump to the new end.
        pinnedToEnd_ = false;
        scrollOffset_ = kept;
        updateScroll();
        // A view at 300 of 300 that gains 50 pixels stays at 300 and is no longer pinned; one
        // whose text still fits stays pinned.
        pinnedToEnd_ = scrollOffset_ >= scrollLimit();
        return isLastLineOpen();
    }
    layout_->clear();
    layout_->append(text);
    updateScroll();
    // Other modes keep the old offset as far as the new text allows, or the end if pinned.
    if (mode == 0) setScrollOffset(0);
    return isLastLineOpen();
}

bool WTextList::isLastLineOpen() const {
    // An empty list counts as not open.
    return !layout_->lines().empty() && (layout_->state() & MarkupLayout::kHardBreak) == 0;
}

void WTextList::append(const String& text, int mode) {
    layout_->append(text);
    updateScroll();
    if (mode == 0) setScrollOffset(0);
}

void WTextList::setScrollOffset(std::int32_t offset) {
    // Kept in range first: a view that cannot move stays pinned to the end.
    const std::int32_t limit = scrollLimit();
    offset = std::clamp(offset, 0, limit);
    if (offset == scrollOffset_) return;
    if (wholeLines_) {
        const std::int32_t shown = lineAt(scrollOffset_);
        std::int32_t line = lineAt(offset);
        if (offset > scrollOffset_) {
            line = std::max(line, shown + 1);
        } else {
            // Going up, an offset inside a line rounds to the next top, so 36 to 5 lands on 12.
            // The min below still makes small moves go up one line.
            if (lineTop(line) < offset) ++line;
            line = std::min(line, shown - 1);
        }
        offset = lineTop(std::clamp(line, 0, lastPageLine()));
        if (offset == scrollOffset_) return;
    }
    scrollOffset_ = offset;
    scrollBar_->scroller()->setPosition(wholeLines_ ? lineAt(offset) : offset);
    // Set before updateScroll, which would otherwise pull a view that was pinned back to the end.
    pinnedToEnd_ = offset >= limit;
    updateScroll();
}

void WTextList::setColor(const ColorVector& colour, bool alsoScrollBar) {
    WWindow::setColor(colour);
    layout_->setColour(Style::toColor(colour));
    if (alsoScrollBar) scrollBar_->setColor(colour);
}

void WTextList::onScroll(ScrollEvent* event) {
    const std::int32_t limit = scrollLimit();
    // The event carries a line number in this mode and pixels in the other, so it is turned into
    // the offset of that line's top.
    if (wholeLines_)
        scrollOffset_ = lineTop(std::clamp(event->position, 0, lastPageLine()));
    else
        scrollOffset_ = std::clamp(event->position, 0, limit);
    pinnedToEnd_ = scrollOffset_ == limit;
    invalidate();
}

bool WTextList::onMouseWheel(const Point&, float delta, std::uint16_t) {
    // Wheel amounts also come from replayed input files: keep them in range.
    const float pixels = delta * static_cast<float>(kWheelStep);
    const float limited = pixels > 1.0e6f ? 1.0e6f : pixels < -1.0e6f ? -1.0e6f : pixels;
    // A positive delta scrolls up. Not a number differs from itself and moves nothing; the limits
    // keep the conversion to integer within range.
    setScrollOffset(scrollOffset_ - (limited == limited ? static_cast<std::int32_t>(limited) : 0));
    return true;
}

void WTextList::layout() {
    if (scrollBar_ == nullptr) return;  // resized while being built
    scrollBar_->moveTo(Point(width() - scrollBar_->width(), scrollBar_->rect().top));
    // A new width can wrap the text differently and change its height, so the scroll range is
    // worked out again afterwards.
    layout_->setWidth(width() - scrollBar_->width());
    updateScroll();
}

void WTextList::draw(DrawContext& context) {
    const std::int32_t paneHeight = height();
    const std::int32_t contentHeight = layout_->height();
    // Short text is centred: 60 pixels in a pane of 100 start at 20.
    const std::int32_t top = centreVertically_ && contentHeight < paneHeight ? (paneHeight - contentHeight) / 2 : 0;
    if (alpha != 1.0f) {
        const float opacity = alpha * 256.0f;
        // An alpha of 0.5 gives 128. The negated test sends not a number to 0 along with negative
        // values.
        ZarDrawState::opacity = !(opacity > 0.0f) ? 0 : opacity >= 255.0f ? 255 : static_cast<std::uint8_t>(opacity);
    }
    layout_->draw(context, Point(0, top), scrollOffset_, paneHeight, wholeLines_);
    // The opacity is shared static state, so it is reset here to keep it out of later drawing.
    resetZarDrawState();
}
