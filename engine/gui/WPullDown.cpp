/*
 * Builds menu panels and the boxes that drop them. WPullDownList::open creates a WPullDown and
 * fillDropWindow puts the choices in it, as menu entries or as a list box when there are many. A
 * choice comes back through onMenuChoice or onListChoice, which puts its text in the label,
 * forgets the panel and posts onChange_; a dismissed panel comes back through onDropClosed and
 * changes no choice. The label's text is the selection itself, as no index is stored. A non-null
 * dropWindow_ means a panel is open and blocks a second one, so each way of closing has to clear
 * it.
 */
#include "engine/gui/WPullDown.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"

namespace {

const char* const kPullDownSound = "sound/game/BUTN_PullDown.wav";

/// A row of the long drop-down list: a click chooses it even when it is
/// already the selected one, so the current choice also closes the panel.
class WChoiceItem : public WStdItem {
public:
    WChoiceItem(const String& text, const EventCallback& onChoose)
        : WStdItem(Point(0, WPullDownList::kEntryHeight), nullptr, text, onChoose, EventCallback(), true, Style::kLeft,
                   false) {}
    // Calls select directly, whatever the row's present state, and reports the press as handled.
    bool onMousePress(const Point&, std::uint8_t, std::uint16_t) override {
        select();
        return true;
    }
};

}  // namespace

// ---- WPullDown -------------------------------------------------------------------

WPullDown::WPullDown(WWindow* parent, const Rect& rect) : WPullDown(parent, rect, EventCallback()) {}

WPullDown::WPullDown(WWindow* parent, const Rect& rect, const EventCallback& onClose)
    : WWindow(parent, rect), onCloseCallback(onClose) {
    // With the mouse captured, presses outside the panel arrive here too, with coordinates beyond
    // its size; onMousePress relies on that to notice a click outside.
    captureMouseKeepHover();
}

WPullDown::~WPullDown() = default;

void WPullDown::draw(DrawContext& context) {
    controls::styleOf(*this).drawRaisedFrame(context, Rect(0, 0, width(), height()), true);
}

// The event is posted before the close because closing may delete the panel. Callers must not
// touch members after this returns.
void WPullDown::dismiss() {
    postWindowEvent(onCloseCallback);
    tryClose(0);
}

bool WPullDown::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    controls::playSound(String(kPullDownSound));
    // The point is relative to the panel and the far edges are exclusive: in a panel 100 wide, x
    // from 0 to 99 is inside.
    if (point.x < 0 || point.y < 0 || point.x >= width() || point.y >= height()) dismiss();
    return true;
}

bool WPullDown::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    if (key == controls::kEscapeKey) dismiss();
    // Keys other than Escape are reported as handled too, so an open panel keeps them to itself.
    return true;
}

void WPullDown::addEntry(WListItem* item) {
    if (item == nullptr) return;
    // Filling entries take the panel's first width in every column.
    if (entryWidth_ < 0) entryWidth_ = std::max(width() - 2 * kMargin, 1);
    // Filling entries use the width remembered from the first call rather than the present one;
    // otherwise each new column, which widens the panel, would make later entries wider.
    const std::int32_t w = item->fillWidth ? entryWidth_ : item->width();
    const std::int32_t h = item->fillHeight ? WPullDownList::kEntryHeight : item->height();
    const WWindow* root = getRoot();
    const std::int32_t screenBottom = root != nullptr ? root->height() : 0;
    // Past the screen's bottom the entries go on in a new column to the right.
    if (columnY_ > kMargin && screenOrigin().y + columnY_ + h + kMargin > screenBottom) {
        // The new column starts after the widest entry of the one being left. On a screen 600 high
        // with the panel at y 500, entries of 18 go at 4, 22, 40, 58 and 76; the next would need
        // 500 + 94 + 18 + 4 = 616 and wraps. The test on columnY_ keeps the first entry of a
        // column where it is, however tall, so no column is left empty.
        columnX_ += columnWidth_;
        columnY_ = kMargin;
        columnWidth_ = 0;
    }
    item->moveTo(Point(columnX_, columnY_));
    item->setSize(Point(w, h));
    addChild(item, false);
    columnY_ += h;
    columnWidth_ = std::max(columnWidth_, w);
    // The size only grows, so a short last column does not cut off a taller one before it.
    setSize(Point(std::max(width(), columnX_ + columnWidth_ + kMargin), std::max(height(), columnY_ + kMargin)));
}

void WPullDown::setPlacementStart(const Point& start) {
    nextX_ = start.x;
    nextY_ = start.y;
    rowHeight_ = 0;
}

// Fills rows from left to right. In a panel 100 wide a filling entry is 92 wide and goes from 4 to
// 96; the next one no longer fits and wraps, so such entries stand one to a row.
void WPullDown::placeItem(WListItem* item) {
    if (item == nullptr) return;
    const std::int32_t w = item->fillWidth ? width() - 2 * kMargin : item->width();
    const std::int32_t h = item->fillHeight ? height() : item->height();
    if (nextX_ + w > width()) {
        nextX_ = kMargin;
        // rowHeight_ is the tallest item of the row just finished. It is 0 while the row is empty,
        // so an item too wide for the panel does not skip a line.
        nextY_ += rowHeight_;
        rowHeight_ = 0;
    }
    item->moveTo(Point(nextX_, nextY_));
    item->setSize(Point(w, h));
    addChild(item, false);
    nextX_ += w;
    rowHeight_ = std::max(rowHeight_, h);
    setHeight(item->rect().bottom + kMargin);
}

// ---- WPullDownItem ---------------------------------------------------------------

WPullDownItem::WPullDownItem(const Point& size, Image* icon, const String& text, const EventCallback& onSelect,
                             const EventCallback& onActivate, bool indented)
    : WPullDownItem(size, icon, text, String(), onSelect, onActivate, indented) {}

WPullDownItem::WPullDownItem(const Point& size, Image* icon, const String& text, const String& shortcutText,
                             const EventCallback& onSelect, const EventCallback& onActivate, bool indented)
    : WListItem(size, onSelect, onActivate),
      text_(text),
      shortcutText_(shortcutText),
      indented_(indented),
      icon_(Ref<Image>::share(icon)) {}

// Pass a shortcut as a String, not as a bare literal: a literal converts to bool more readily than
// to a class, and would select this constructor instead of the one with a shortcut text.
WPullDownItem::WPullDownItem(const Point& size, Image* icon, const String& text, bool checked,
                             const EventCallback& onSelect, const EventCallback& onActivate, bool indented)
    : WPullDownItem(size, icon, text, String(), onSelect, onActivate, indented) {
    checkable_ = true;
    checked_ = checked;
}

WPullDownItem::~WPullDownItem() = default;

// Does not make an entry checkable: draw shows the mark only when checkable_ is set as well.
void WPullDownItem::setChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    invalidate();
}

bool WPullDownItem::onMousePress(const Point&, std::uint8_t, std::uint16_t) { return true; }

// No press is remembered, so a release that arrives here chooses the entry wherever the button
// went down.
bool WPullDownItem::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    if (enabled) activate();
    return true;
}

// The highlight and the text colour are read from the hover state in draw, so entering and leaving
// both need a repaint.
void WPullDownItem::onMouseEnter(const Point&) { invalidate(); }

void WPullDownItem::onMouseLeave() { invalidate(); }

void WPullDownItem::activate() {
    // Tested again although onMouseRelease does so, because activate is public and can be called
    // directly.
    if (!enabled) return;
    postWindowEvent(onActivate);
    controls::playSound(String(controls::kTextClickSound));
    // Done last, as closing may delete this entry along with its menu. It goes past
    // WPullDown::dismiss, so onCloseCallback is not posted from here and the receiver of
    // onActivate has to forget the panel itself. In any other kind of parent the entry only posts
    // and plays its sound.
    if (auto* menu = dynamic_cast<WPullDown*>(parent())) menu->close(controls::kCancelResult);
}

void WPullDownItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    const bool hovered = hasState(kHovered) && enabled;
    if (hovered) style.fillRect(context, Rect(0, 0, w, h), style.color_selectionFill, true);
    if (checkable_ && checked_) {
        const Color black(0, 0, 0, 255);
        // Two strokes drawn twice, with the lower corner at y 13 and then 14, which thickens the
        // mark. It spans x 5 to 15, inside the 20 pixels that an indented entry leaves free.
        context.line(Point(5, 9), Point(8, 13), black, nullptr);
        context.line(Point(8, 13), Point(15, 3), black, nullptr);
        context.line(Point(5, 9), Point(8, 14), black, nullptr);
        context.line(Point(8, 14), Point(15, 3), black, nullptr);
    }
    Rect textRect(indented_ ? 20 : 5, 0, w, h);
    if (icon_) {
        context.drawImage(icon_.get(), Point(2, (h - icon_->height()) / 2), nullptr, nullptr);
        // An icon 16 wide moves the text of a plain entry from x 5 to 25.
        textRect.left += icon_->width() + 4;
        // Without a text only the icon would show the hover, so the selection colour is drawn once
        // more, after the icon.
        if (text_.empty() && hovered)
            context.rect(Rect(0, 0, w, h), Style::toColor(style.color_selectionFill), 0, nullptr);
    }
    const ColorVector grey(0.5f, 0.5f, 0.5f);
    // Grey is tested first; hovered already requires an enabled entry, so a disabled one never
    // gets the selection colours.
    const ColorVector& colour = !enabled ? grey : hovered ? style.color_selectionText : style.color_windowText;
    style.drawText(context, style.font_normal, colour, textRect, text_, Style::kLeft, false);
    if (!shortcutText_.empty()) {
        // The shortcut shares the row with the text and is aligned to the right edge, 3 pixels in.
        // Nothing keeps the two apart, so the menu has to be wide enough for both.
        const Rect shortcutRect(textRect.left, textRect.top, textRect.right - 3, textRect.bottom);
        style.drawText(context, style.font_normal, colour, shortcutRect, shortcutText_, Style::kRight, false);
    }
}

// ---- WPullDownSeperator ----------------------------------------------------------

WPullDownSeperator::WPullDownSeperator(const Point& size) : WListItem(size, EventCallback(), EventCallback()) {}

WPullDownSeperator::~WPullDownSeperator() = default;

void WPullDownSeperator::draw(DrawContext& context) {
    const std::int32_t w = width();
    // A dark line directly above a light one, reading as a groove. At a height of 8 they lie at y
    // 3 and 4.
    const std::int32_t y = height() / 2 - 1;
    context.line(Point(5, y), Point(w - 5, y), Color(100, 100, 100, 80), nullptr);
    context.line(Point(5, y + 1), Point(w - 5, y + 1), Color(200, 200, 200, 80), nullptr);
}

// ---- WPullDownList ---------------------------------------------------------------

WPullDownList::WPullDownList(WWindow* parent, const Rect& rect, const EventCallback& onChange)
    : WWindow(parent, rect), label_(nullptr), button_(nullptr), onChange_(onChange) {
    // The button takes a part about as wide as the box is high: in a box of 120 by 20 the label
    // runs from x 5 to 100 and the button from 100 to 118.
    const std::int32_t w = width();
    const std::int32_t h = height();
    label_ = new WText(this, Rect(5, 2, w - h, h - 2), String(), Style::kLeft);
    button_ =
        new WButton(this, Rect(w - h, 2, w - 2, h - 2), EventCallback(this, &WPullDownList::onButton), String("v"));
}

WPullDownList::~WPullDownList() {
    // A panel opened over the screen outlives the box's own pane: it goes with the box.
    auto* panel = dynamic_cast<WPullDown*>(dropWatch_.target());
    // The watch is asked rather than dropWindow_, which the choice handlers clear while the panel
    // may still be on its way out. A panel with the same parent as the box is left to that parent,
    // and one already marked for deletion is not closed twice.
    if (panel != nullptr && panel->parent() != parent() && !panel->hasState(WWindow::kDeletePending))
        panel->tryClose(0);
}

void WPullDownList::draw(DrawContext& context) {
    controls::styleOf(*this).drawSunkenFrame(context, Rect(0, 0, width(), height()), true);
}

bool WPullDownList::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    controls::playSound(String(kPullDownSound));
    open();
    return true;
}

void WPullDownList::onButton(ButtonPressEvent*) { open(); }

void WPullDownList::removeButton() {
    if (button_ == nullptr) return;
    // Taken out of the child list before the delete, so the box keeps no pointer to it. From then
    // on button() returns null.
    removeChild(button_);
    delete button_;
    button_ = nullptr;
}

void WPullDownList::setEntries(const std::vector<String>& entries) {
    // A panel that is already open keeps its old rows, since they are built only in open.
    entries_ = entries;
    label_->setText(entries_.empty() ? String() : entries_.front());
}

void WPullDownList::setSelectedText(const String& text) {
    // With no entries there is nothing to fall back on: the label stays as it is and no change is
    // posted.
    if (entries_.empty()) return;
    if (std::find(entries_.begin(), entries_.end(), text) != entries_.end()) {
        label_->setText(text);
        return;
    }
    label_->setText(entries_.front());
    postWindowEvent(onChange_);
}

void WPullDownList::setSelectedIndex(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
    // Only the text is kept, so equal entries cannot be told apart: with A, B, A, setting index 2
    // shows A and getSelectedIndex then returns 0.
    label_->setText(entries_[static_cast<std::size_t>(index)]);
}

// Refers to the label's own text, so copy it before a call that changes the selection.
const String& WPullDownList::getSelectedText() const { return label_->text(); }

std::int32_t WPullDownList::getSelectedIndex() const {
    const auto found = std::find(entries_.begin(), entries_.end(), label_->text());
    return found == entries_.end() ? -1 : static_cast<std::int32_t>(found - entries_.begin());
}

void WPullDownList::open() {
    if (dropWindow_ != nullptr || parent() == nullptr) return;
    WWindow* holder = parent();
    Rect box = rect();
    if (opensOverTheScreen) {
        while (holder->parent() != nullptr) holder = holder->parent();
        // The box's place is turned into the holder's coordinates through the screen, as rect() is
        // relative to the direct parent only.
        const Point at = screenOrigin();
        const Point holderAt = holder->screenOrigin();
        box = Rect(at.x - holderAt.x, at.y - holderAt.y, at.x - holderAt.x + width(), at.y - holderAt.y + height());
    }
    // The panel is a child of the holder, not of the box, and starts as a strip 5 pixels high;
    // fillDropWindow gives it its real height.
    dropWindow_ = new WPullDown(holder, Rect(box.left, box.bottom, box.right, box.bottom + 5),
                                EventCallback(this, &WPullDownList::onDropClosed));
    if (holder != parent()) {
        // Its entries look as the box does, not as the screen below.
        dropWindow_->setStyle(style());
        dropWindow_->setFont(font());
    }
    // Has a target but no method, so it serves only as a watch on the panel, which the destructor
    // reads.
    dropWatch_ = EventCallback(dropWindow_, nullptr);
    // Filled before the placement test, which needs the final height. On a screen 600 high, a box
    // from y 560 to 580 with a panel of 80 would reach 660, so the panel moves up to 480. If there
    // is no room above either, it stays below.
    fillDropWindow();
    // Over the screen, a panel that would run past its foot opens above the box.
    if (holder != parent() && dropWindow_->rect().bottom > holder->height() && box.top - dropWindow_->height() >= 0)
        dropWindow_->moveTo(Point(box.left, box.top - dropWindow_->height()));
}

void WPullDownList::fillDropWindow() {
    // Up to 16 entries make a menu; the 17th switches to a list box in a panel of fixed height. An
    // empty entry becomes a divider in the menu, but an ordinary row in the list.
    if (entries_.size() > kMenuLimit) {
        dropWindow_->setSize(Point(width(), kListPanelHeight));
        auto* list = new WListBox(dropWindow_, Rect(5, 5, dropWindow_->width() - 5, dropWindow_->height() - 5));
        std::vector<WListItem*> items;
        items.reserve(entries_.size());
        for (const String& entry : entries_) {
            items.push_back(new WChoiceItem(entry, EventCallback(this, &WPullDownList::onListChoice)));
        }
        list->setItems(items);
        list->selectIndex(getSelectedIndex(), true);
        return;
    }
    for (const String& entry : entries_) {
        if (entry.empty()) {
            // A divider gets no callbacks, so an empty entry cannot be chosen from the menu.
            dropWindow_->placeItem(new WPullDownSeperator(Point(0, kSeperatorHeight)));
        } else {
            dropWindow_->placeItem(new WPullDownItem(Point(0, kEntryHeight), nullptr, entry, EventCallback(),
                                                     EventCallback(this, &WPullDownList::onMenuChoice), false));
        }
    }
}

void WPullDownList::onMenuChoice(WindowEvent* event) {
    const auto* item = dynamic_cast<const WPullDownItem*>(event->window);
    if (item == nullptr) return;
    setSelectedText(item->itemText());
    // Only forgotten, not closed: WPullDownItem::activate closes the panel after posting this
    // event, and the pointer may no longer be valid.
    dropWindow_ = nullptr;  // the entry has closed the panel
    postWindowEvent(onChange_);
}

void WPullDownList::onListChoice(WindowEvent* event) {
    const auto* item = dynamic_cast<const WStdItem*>(event->window);
    if (item == nullptr) return;
    // Closing the panel may delete the item at once (a tree without a manager).
    const String text = item->itemText();
    setSelectedText(text);
    // Unlike menu entries, list rows do not close their panel, so it is done here, with the same
    // result. The pointer may be null already if onDropClosed came first.
    if (dropWindow_ != nullptr) dropWindow_->tryClose(controls::kCancelResult);
    dropWindow_ = nullptr;
    postWindowEvent(onChange_);
}

// Posted by WPullDown::dismiss for a click outside or Escape. The label is left alone and no
// change is posted; clearing the pointer lets the next press open a new panel.
void WPullDownList::onDropClosed(WindowEvent*) { dropWindow_ = nullptr; }
