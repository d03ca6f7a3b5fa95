#pragma once
// Menus and drop-down choices: WPullDown (a transient panel that takes the
// mouse and closes on a click outside or Escape), WPullDownItem (an entry
// with an icon, a text, a shortcut text and a check mark; activating it
// closes its menu), WPullDownSeperator (a divider) and WPullDownList (a label
// and a "v" button that drop a panel of choices below the box).

#include <cstdint>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WindowEvent.h"
#include "engine/object/Ref.h"

class ButtonPressEvent;
class Image;
class WButton;
class WText;

class WPullDown : public WWindow {
public:
    /// Distance of the entries from the panel's edges.
    static constexpr std::int32_t kMargin = 4;

    /// Takes the mouse at once, keeping its entries' hover.
    WPullDown(WWindow* parent, const Rect& rect);
    WPullDown(WWindow* parent, const Rect& rect, const EventCallback& onClose);
    ~WPullDown() override;

    void draw(DrawContext& context) override;
    /// Outside the panel: posts through onClose and tries to close (0).
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Escape: as a click outside.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// Adds the entry after the last one, wrapping into a new row; the panel
    /// grows to the entry's bottom.
    void placeItem(WListItem* item);
    /// Adds the entry below the previous one (18 pixels tall when it fills);
    /// at the screen's bottom a new column starts to the right. The panel
    /// grows to hold it.
    void addEntry(WListItem* item);

    std::int32_t nextX() const { return nextX_; }
    std::int32_t nextY() const { return nextY_; }
    /// Where placeItem puts the next entry; a wrapped row still starts at the margin.
    void setPlacementStart(const Point& start);

    EventCallback onCloseCallback;

private:
    void dismiss();

    std::int32_t nextX_ = kMargin;
    std::int32_t nextY_ = kMargin;
    std::int32_t rowHeight_ = 0;
    std::int32_t columnX_ = kMargin;
    std::int32_t columnY_ = kMargin;
    std::int32_t columnWidth_ = 0;
    std::int32_t entryWidth_ = -1;
};

class WPullDownItem : public WListItem {
public:
    WPullDownItem(const Point& size, Image* icon, const String& text, const EventCallback& onSelect,
                  const EventCallback& onActivate, bool indented);
    WPullDownItem(const Point& size, Image* icon, const String& text, const String& shortcutText,
                  const EventCallback& onSelect, const EventCallback& onActivate, bool indented);
    /// A checkable entry.
    WPullDownItem(const Point& size, Image* icon, const String& text, bool checked, const EventCallback& onSelect,
                  const EventCallback& onActivate, bool indented);
    ~WPullDownItem() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Does nothing: the release chooses.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void onMouseEnter(const Point& point) override;
    void onMouseLeave() override;
    /// Posts through onActivate, plays the click sound and closes the menu it is in (16).
    void activate() override;

    const String& itemText() const { return text_; }
    const String& shortcutText() const { return shortcutText_; }
    bool isCheckable() const { return checkable_; }
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    bool isIndented() const { return indented_; }
    Image* icon() const { return icon_.get(); }

    /// A disabled entry is drawn grey and cannot be chosen.
    bool enabled = true;

private:
    String text_;
    String shortcutText_;
    bool checkable_ = false;
    bool checked_ = false;
    bool indented_;
    Ref<Image> icon_;
};

class WPullDownSeperator : public WListItem {
public:
    explicit WPullDownSeperator(const Point& size);
    ~WPullDownSeperator() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
};

class WPullDownList : public WWindow {
public:
    /// More choices than this open a scrolling list box instead of entries.
    static constexpr std::size_t kMenuLimit = 16;
    static constexpr std::int32_t kEntryHeight = 18;
    static constexpr std::int32_t kSeperatorHeight = 8;
    static constexpr std::int32_t kListPanelHeight = 300;

    WPullDownList(WWindow* parent, const Rect& rect, const EventCallback& onChange);
    ~WPullDownList() override;

    void draw(DrawContext& context) override;
    /// Plays the drop-down sound and opens the choices.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Drops the panel of choices below the box; nothing while one is open.
    virtual void open();

    /// Shows the first entry; posts nothing.
    void setEntries(const std::vector<String>& entries);
    /// An entry's text shows silently; any other text shows the first entry
    /// and posts a change.
    void setSelectedText(const String& text);
    /// Out of range does nothing; posts nothing.
    void setSelectedIndex(std::int32_t index);
    const String& getSelectedText() const;
    /// The first entry equal to the shown text, or -1.
    std::int32_t getSelectedIndex() const;

    const std::vector<String>& entries() const { return entries_; }
    WText* label() const { return label_; }
    WButton* button() const { return button_; }
    WPullDown* dropWindow() const { return dropWindow_; }

    /// The panel opens on the topmost window, over everything, rather than
    /// beside the box: for a box in a pane that fits its rows and would cut it.
    bool opensOverTheScreen = false;

    // Handlers of the button and the panel.
    void onButton(ButtonPressEvent* event);
    void onMenuChoice(WindowEvent* event);
    void onListChoice(WindowEvent* event);
    void onDropClosed(WindowEvent* event);

protected:
    /// A subclass that opens a panel of its own keeps it here, so the
    /// handlers above forget it when it closes.
    void setDropWindow(WPullDown* panel) { dropWindow_ = panel; }
    /// For a list that opens on a press anywhere and shows no arrow.
    void removeButton();

private:
    /// The choices into the open panel.
    void fillDropWindow();

    std::vector<String> entries_;
    WText* label_;
    WButton* button_;
    WPullDown* dropWindow_ = nullptr;
    /// The panel last opened, null once it is gone.
    EventCallback dropWatch_;
    EventCallback onChange_;
};
