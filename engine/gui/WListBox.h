#pragma once
// List boxes: WListItem (the base of every entry: selects itself when
// clicked, activates on a double click), WStdItem (an optional image and a
// text) and WListBox, a scrolling list that lays its items out in rows
// wrapping at its width. The list owns its items; only those at least partly
// inside it are its children at any time. Selection is single and set from
// code silently.

#include <cstdint>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;
class ScrollEvent;
class WListBox;
class WScrollBar;

class WListItem : public WWindow {
public:
    /// No size, no callbacks: the item fills a row and the list's height.
    WListItem();
    /// Without a parent; a width or height below 1 fills the row or the list's height.
    WListItem(const Point& size, const EventCallback& onSelect, const EventCallback& onActivate);
    ~WListItem() override;

    bool isTransparent() const override { return true; }
    /// Selects an unselected item; handled.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Activates; handled.
    bool onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Posts a WindowEvent naming the item through onActivate.
    virtual void activate();
    /// Becomes the list's selection, plays the click sound and posts through onSelect.
    virtual void select();

    /// The parent is a list box whose selection is this item.
    bool isSelected() const;
    /// The parent as a list box, or null.
    WListBox* listBox() const;

    /// The item's place in the list's content (written by the list box).
    Rect layoutRect;
    bool fillWidth = true;
    bool fillHeight = true;
    EventCallback onSelect;
    EventCallback onActivate;
};

class WStdItem : public WListItem {
public:
    WStdItem(const Point& size, Image* image, const String& text, const EventCallback& onSelect,
             const EventCallback& onActivate, bool showText, int textFlags, bool underline);
    WStdItem(const Point& size, Image* image, const String& text, void* userData, const EventCallback& onSelect,
             const EventCallback& onActivate, bool showText, int textFlags, bool underline);
    ~WStdItem() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    void setTextFlags(int flags);
    void setUnderline(bool underline);

    const String& itemText() const { return text_; }
    Image* image() const { return image_.get(); }
    int textFlags() const { return textFlags_; }
    bool underline() const { return underline_; }
    bool showsText() const { return showText_; }

    /// For the owner's use; not owned.
    void* userData = nullptr;

private:
    String text_;
    int textFlags_;
    bool underline_;
    bool showText_;
    Ref<Image> image_;
};

class WListBox : public WWindow {
public:
    static constexpr std::int32_t kScrollBarWidth = 12;
    /// Pixels one unit of wheel amount scrolls.
    static constexpr std::int32_t kWheelStep = 30;

    WListBox(WWindow* parent, const Rect& rect);
    /// Closes every item it holds.
    ~WListBox() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return !drawBackground; }
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    /// After a resize: the scroll bar to the right edge, then the items laid out again.
    void layout() override;

    /// Closes the old items not handed back and takes the new ones in
    /// order; passing the list's own vector only lays it out again.
    void setItems(const std::vector<WListItem*>& items);
    const std::vector<WListItem*>& items() const { return items_; }
    WListItem* getSelected() const { return selected_; }
    std::int32_t getSelectedIndex() const { return indexOf(selected_); }
    /// Silent; an item not in the list is ignored.
    void select(WListItem* item, bool scrollToItem);
    /// Out of range does nothing.
    void selectIndex(std::int32_t index, bool scrollToItem);
    void clearSelection(bool scrollToTop);
    WListItem* itemAt(std::int32_t index) const;
    std::int32_t indexOf(const WListItem* item) const;
    /// Scrolls the item's top row to the top.
    void scrollToItem(std::int32_t index);
    /// The first item at least partly in view (0 for an empty list).
    std::int32_t getTopIndex() const;
    /// Scrolls the item to the top; the index is clamped to the list, and
    /// the view stops at the last page.
    void setTopIndex(std::int32_t index);
    /// Clamped to 0 .. the greatest scroll position.
    void setScrollOffset(std::int32_t pixels);
    std::int32_t getScrollOffset() const { return scrollOffset_; }
    /// With detachChildren the items leave the window first; every item is closed (16).
    void clear(bool detachChildren);
    /// The content is taller than a page.
    bool canScroll() const;
    /// The scroll bar's scroll events.
    void onScroll(ScrollEvent* event);

    WScrollBar* scrollBar() const { return scrollBar_; }
    /// The height of the laid-out rows.
    std::int32_t contentHeight() const { return contentHeight_; }
    /// The largest scroll offset.
    std::int32_t greatestScrollOffset() const;

    /// When false the list draws nothing itself and lets its background show.
    bool drawBackground = true;

private:
    void layoutItems();
    /// Only the items inside the list become its children.
    void placeItems();
    void removeItemChildren();
    void showScrollBarAsNeeded();

    WScrollBar* scrollBar_ = nullptr;
    std::vector<WListItem*> items_;
    WListItem* selected_ = nullptr;
    std::int32_t scrollOffset_ = 0;
    std::int32_t contentHeight_ = 0;
};
