/*
 * Lays out, scrolls and shows a list of item windows, and turns clicks on them into selection and
 * activation callbacks. setItems passes the items on to layoutItems, which gives each one a
 * layoutRect in content coordinates and sets the scroller's range. setScrollOffset and onScroll
 * then choose the offset, and placeItems makes the items in view children at their shifted places.
 * Layout has to come before scrolling, because the offset is clamped by the range that layout
 * leaves in the scroller. A click takes the other direction: the item selects itself in its parent
 * list and then posts its event.
 */
#include "engine/gui/WListBox.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WScroller.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"

// ---- WListItem -------------------------------------------------------------------

WListItem::WListItem() : WWindow(nullptr) {}

// The fill flags are fixed here from the requested size, because placeItems later overwrites the
// window's size with the laid-out one. Point(0, 20) gives an item as wide as the row and 20 pixels
// high.
WListItem::WListItem(const Point& size, const EventCallback& onSelect, const EventCallback& onActivate)
    : WWindow(nullptr, Rect(0, 0, size.x, size.y)),
      fillWidth(size.x < 1),
      fillHeight(size.y < 1),
      onSelect(onSelect),
      onActivate(onActivate) {}

WListItem::~WListItem() = default;

// Null for an item not yet placed in a list, since items are built without a parent and gain one
// only through placeItems.
WListBox* WListItem::listBox() const { return dynamic_cast<WListBox*>(parent()); }

bool WListItem::isSelected() const {
    const WListBox* list = listBox();
    return list != nullptr && list->getSelected() == this;
}

// The list's selection changes before the event is posted, so a handler that asks the list for its
// selection finds this item. Without a list the sound and the event still happen.
void WListItem::select() {
    if (WListBox* list = listBox()) list->select(this, false);
    controls::playSound(String(controls::kTextClickSound));
    postWindowEvent(onSelect);
}

void WListItem::activate() { postWindowEvent(onActivate); }

// Pressing the item already selected posts nothing again, but the press still counts as handled.
bool WListItem::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    if (!isSelected()) select();
    return true;
}

bool WListItem::onMouseDouble(const Point&, std::uint8_t, std::uint16_t) {
    activate();
    return true;
}

// ---- WStdItem --------------------------------------------------------------------

WStdItem::WStdItem(const Point& size, Image* image, const String& text, const EventCallback& onSelect,
                   const EventCallback& onActivate, bool showText, int textFlags, bool underline)
    : WStdItem(size, image, text, nullptr, onSelect, onActivate, showText, textFlags, underline) {}

WStdItem::WStdItem(const Point& size, Image* image, const String& text, void* userData, const EventCallback& onSelect,
                   const EventCallback& onActivate, bool showText, int textFlags, bool underline)
    : WListItem(size, onSelect, onActivate),
      userData(userData),
      text_(text),
      textFlags_(textFlags),
      underline_(underline),
      showText_(showText),
      image_(Ref<Image>::share(image)) {}

WStdItem::~WStdItem() = default;

void WStdItem::setTextFlags(int flags) {
    if (textFlags_ == flags) return;
    textFlags_ = flags;
    invalidate();
}

void WStdItem::setUnderline(bool underline) {
    if (underline_ == underline) return;
    underline_ = underline;
    invalidate();
}

// The image sits at the left and the text takes the rest of the row. With showText_ off, selection
// shows as a frame around the image instead of as a text colour.
void WStdItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    const bool selected = isSelected();
    Rect textRect(0, 1, w, h - 1);
    if (image_) {
        Palette* palette = image_->palette();
        if (palette != nullptr && image_->format().name == "zar") {
            // The palette belongs to the image, which several rows may share, so shading is reset
            // on every draw before a selected row adds its blend.
            palette->resetShading();
            if (selected && showText_) palette->setBlendColor(style.color_consoleSelect, 0.5f);
        }
        // A 16 pixel high image in a 24 pixel row lands at y = 3, one pixel above the exact
        // centre.
        context.drawImage(image_.get(), Point(2, (h - image_->height() - 2) / 2), nullptr, nullptr);
        textRect.left = image_->width() + 4;
    }
    if (!showText_) {
        if (image_ && selected) context.rect(Rect(0, 0, w, h), Style::toColor(style.color_consoleSelect), 0, nullptr);
        return;
    }
    textRect.left += 2;
    // A line longer than the row ends in "..." at its edge rather than cut mid-letter; wrapped texts wrap.
    const bool wrapped = textFlags_ >= Style::kWrappedLeft && textFlags_ <= Style::kWrappedCentred;
    // The width left counts the image and both gaps: a 100 pixel row with a 16 pixel wide image
    // starts its text at 22 and has 78 pixels for it.
    const String shown =
        wrapped ? text_ : controls::fittedText(style.font_normal, text_, textRect.right - textRect.left);
    style.drawText(context, style.font_normal, selected ? style.color_consoleSelect : style.color_consoleGreen,
                   textRect, shown, textFlags_, underline_);
}

// ---- WListBox --------------------------------------------------------------------

WListBox::WListBox(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    // Must exist before layoutItems runs, which reads the bar's width and sets up its scroller.
    scrollBar_ = new WScrollBar(this, Rect(width() - kScrollBarWidth, 0, width(), height()),
                                EventCallback(this, &WListBox::onScroll));
    clear(false);
    // The scroller's range is the empty list's: no bar until its rows outgrow it.
    layoutItems();
}

WListBox::~WListBox() {
    clear(false);
    std::vector<WListItem*>().swap(items_);
}

void WListBox::draw(DrawContext& context) {
    if (!drawBackground) return;
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_windowFill, true);
}

void WListBox::removeItemChildren() {
    WWindow* child = firstChild();
    while (child != nullptr) {
        // The next sibling is read first, because removing the child takes it out of the chain
        // being walked.
        WWindow* following = child->next();
        if (child != scrollBar_) removeChild(child);
        child = following;
    }
}

void WListBox::clear(bool detachChildren) {
    if (detachChildren) removeItemChildren();
    selected_ = nullptr;
    scrollOffset_ = 0;
    // Taken out first: an item closing may reach code that reads the list.
    std::vector<WListItem*> old;
    old.swap(items_);
    for (WListItem* item : old) {
        if (item != nullptr) item->close(controls::kCancelResult);
    }
}

void WListBox::setItems(const std::vector<WListItem*>& items) {
    if (&items != &items_) {
        const std::vector<WListItem*> kept = items;  // the caller's vector may be ours after clearing
        // Old items handed back again stay ours: closing one never shown
        // deletes it at once, and it would then be laid out freed.
        std::vector<WListItem*> old;
        old.swap(items_);
        removeItemChildren();
        selected_ = nullptr;
        scrollOffset_ = 0;
        items_ = kept;
        for (WListItem* item : old) {
            if (item != nullptr && std::find(kept.begin(), kept.end(), item) == kept.end())
                item->close(controls::kCancelResult);
        }
    }
    layoutItems();
}

// Compares bottoms strictly: with 20 pixel rows, offset 20 gives item 1, as item 0 ends exactly at
// the edge, and offset 30 gives item 1 too.
std::int32_t WListBox::getTopIndex() const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->layoutRect.bottom > scrollOffset_) return static_cast<std::int32_t>(i);
    }
    return items_.empty() ? 0 : static_cast<std::int32_t>(items_.size()) - 1;
}

void WListBox::setTopIndex(std::int32_t index) {
    if (items_.empty()) return;
    const std::int32_t last = static_cast<std::int32_t>(items_.size()) - 1;
    // The scroll offset is clamped too: near the end the top stops at the last page.
    setScrollOffset(items_[static_cast<std::size_t>(std::clamp(index, 0, last))]->layoutRect.top);
}

WListItem* WListBox::itemAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

std::int32_t WListBox::indexOf(const WListItem* item) const {
    if (item == nullptr) return -1;
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<std::int32_t>(found - items_.begin());
}

// Posts no event, unlike WListItem::select. Both branches end in placeItems for a listed item,
// which also invalidates the list so the highlight is redrawn. A null item has index -1 and leaves
// the selection alone.
void WListBox::select(WListItem* item, bool scrollTo) {
    const std::int32_t index = indexOf(item);
    if (index < 0) return;
    selected_ = item;
    if (scrollTo) {
        scrollToItem(index);
    } else {
        placeItems();
    }
}

void WListBox::selectIndex(std::int32_t index, bool scrollTo) {
    if (WListItem* item = itemAt(index)) select(item, scrollTo);
}

void WListBox::clearSelection(bool scrollToTop) {
    selected_ = nullptr;
    if (scrollToTop) scrollToItem(0);
    placeItems();
}

void WListBox::scrollToItem(std::int32_t index) {
    if (WListItem* item = itemAt(index)) setScrollOffset(item->layoutRect.top);
}

// The page is cut to the span, so content that fits gives 0: a range of 0 to 500 with a page of
// 200 yields 300, a range of 0 to 80 yields 0. An empty range yields -1 because the page is at
// least 1, which is why callers clamp the result to 0 from below.
std::int32_t WListBox::greatestScrollOffset() const {
    const WScroller* scroller = scrollBar_->scroller();
    const std::int32_t span = scroller->maximum() - scroller->minimum();
    const std::int32_t page = std::max(1, std::min(scroller->pageSize(), span));
    return scroller->maximum() - page;
}

void WListBox::setScrollOffset(std::int32_t pixels) {
    scrollOffset_ = std::max(0, std::min(pixels, greatestScrollOffset()));
    scrollBar_->scroller()->setPosition(scrollOffset_);
    placeItems();
}

bool WListBox::canScroll() const { return contentHeight_ > height(); }

// Does not write the position back to the scroller, as setScrollOffset does, since the event came
// from there.
void WListBox::onScroll(ScrollEvent* event) {
    // A late event from a scroller since set up again must not leave the list past its end.
    scrollOffset_ = std::max(0, std::min(event->position, greatestScrollOffset()));
    placeItems();
}

// A positive delta scrolls towards the top: from offset 100, a delta of 1 asks for 70.
bool WListBox::onMouseWheel(const Point&, float delta, std::uint16_t) {
    // Wheel amounts also come from replayed input files: keep them in range.
    const float target = static_cast<float>(scrollOffset_) - delta * static_cast<float>(kWheelStep);
    const float limited = target > 1.0e9f ? 1.0e9f : target < -1.0e9f ? -1.0e9f : target;
    // NaN passes both range tests above and is the one value unequal to itself, so it keeps the
    // present offset. The limit of 1.0e9 fits in 32 bits, which keeps the cast defined.
    setScrollOffset(limited == limited ? static_cast<std::int32_t>(limited) : scrollOffset_);
    return true;
}

void WListBox::showScrollBarAsNeeded() {
    const WScroller* scroller = scrollBar_->scroller();
    scrollBar_->setVisible(!scroller->allFits() || scroller->showWhenFitting);
}

// A resize also returns the view to the top, because layoutItems ends at offset 0; the selection
// stays.
void WListBox::layout() {
    scrollBar_->setRect(Rect(width() - kScrollBarWidth, 0, width(), height()));
    scrollBar_->scroller()->setPageSize(height());
    showScrollBarAsNeeded();
    layoutItems();
}

// Fills rows from left to right and wraps when the next item would pass the row's width. With a
// 100 pixel row, three items of 40 by 20 get x = 0 and 40 on the first row and x = 0, y = 20 on
// the second. The tallest item sets the row's height.
void WListBox::layoutItems() {
    const std::int32_t rowWidth = width() - scrollBar_->width() - 2;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t rowHeight = 0;
    bool rowHasItems = false;
    // Summed in 64 bits so that a long list cannot overflow it; the average item height becomes
    // the line step, 30 for heights of 20, 20 and 50.
    std::int64_t heightSum = 0;
    for (WListItem* item : items_) {
        std::int32_t w = item->fillWidth ? rowWidth : item->width();
        const std::int32_t h = item->fillHeight ? height() - 6 : item->height();
        w = std::min(w, rowWidth);
        if (rowHasItems && x + w > rowWidth) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        item->layoutRect = Rect(x, y, x + w, y + h);
        x += w;
        rowHeight = std::max(rowHeight, h);
        rowHasItems = true;
        heightSum += h;
    }
    contentHeight_ = items_.empty() ? 0 : y + rowHeight;

    WScroller* scroller = scrollBar_->scroller();
    scroller->setLineStep(
        items_.empty() ? 0 : static_cast<std::int32_t>(heightSum / static_cast<std::int64_t>(items_.size())));
    scroller->setMinimum(0);
    showScrollBarAsNeeded();
    scroller->setMaximum(contentHeight_);
    showScrollBarAsNeeded();
    scroller->setPageSize(height());
    showScrollBarAsNeeded();
    // Comes after the range and page size, which its clamp reads, and places the items through
    // placeItems.
    setScrollOffset(0);
}

// Rebuilds the set of children from layoutRect and the offset. In a 100 pixel high list at offset
// 30, an item laid at 20 to 40 moves to -10 to 10 and is kept, while one at 0 to 20 ends above the
// edge and is left out. Items left out remain in items_.
void WListBox::placeItems() {
    removeItemChildren();
    const std::int32_t w = width();
    const std::int32_t h = height();
    for (WListItem* item : items_) {
        const Rect& laid = item->layoutRect;
        const std::int32_t top = laid.top - scrollOffset_;
        const std::int32_t bottom = laid.bottom - scrollOffset_;
        if (!(laid.left < w && laid.right > 0 && top < h && bottom > 0)) continue;
        if (item->rect().left != laid.left || item->rect().top != top) item->moveTo(Point(laid.left, top));
        const Point size(laid.right - laid.left, laid.bottom - laid.top);
        if (item->width() != size.x || item->height() != size.y) item->setSize(size);
        addChild(item, false);
    }
    invalidate();
}
