#pragma once
// The bases of dialogs and panels: WDraggableWindow (moved by a left-button
// drag), WDialog (a raised frame with a centred title bar that flashes when
// the user clicks outside it), WBackground (a flat colour or a tiled image),
// WFrameWindow (a filled panel) and WPopupFrame (a collapsible group under a
// title button).

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class Image;
class WButton;
class WText;
class ButtonPressEvent;

class WDraggableWindow : public WWindow {
public:
    WDraggableWindow(WWindow* parent, const Rect& rect);
    ~WDraggableWindow() override;

    /// Follows the pointer while this window holds the mouse.
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    /// Outside: flash; left button inside: start a drag.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    /// Draws the eye to the window; nothing here.
    virtual void flash() {}

    const Point& grabPoint() const { return grabPoint_; }

private:
    Point grabPoint_{0, 0};
};

class WBackground : public WWindow {
public:
    /// Tiles the image (retained), lets the mouse through and takes the panel face colour.
    WBackground(WWindow* parent, const Rect& rect, Image* image);
    /// A flat fill in the window colour.
    WBackground(WWindow* parent, const Rect& rect);
    ~WBackground() override;

    void draw(DrawContext& context) override;

    Image* image() const { return image_.get(); }

    /// Tile from the window's own corner instead of the screen's.
    bool tileFromWindow = false;

private:
    Ref<Image> image_;
};

class WDialog : public WDraggableWindow {
public:
    static constexpr std::int32_t kFlashChanges = 10;
    static constexpr std::uint32_t kFlashPeriodMs = 25;

    WDialog(WWindow* parent, const Rect& rect, const String& title);
    /// Leaves no timer entry behind.
    ~WDialog() override;

    void draw(DrawContext& context) override;
    void onTextChanged() override;
    /// The title bar across the top, 16 pixels high.
    void layout() override;
    /// Starts ten colour changes of the title bar, 25 ms apart.
    void flash() override;
    /// Run, the dialog takes its parent's focus: keys go to the focus child
    /// first, and a window beneath would act on the dialog's keys.
    void onExecute() override;
    /// Escape is the dialog's Cancel (onEscape), whether it runs modally or
    /// stands over a screen; other keys go on as a window's do.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// What Escape does: closes with cancel. A dialog whose Cancel does more
    /// (or whose only button is another) presses that instead.
    virtual void onEscape();
    /// However its caller places it, a dialog shows whole.
    bool keepsInsideRoot() const override { return true; }

    void onFlashTimer(TimerTickEvent* event);

    WBackground* titleBar() const { return titleBar_; }
    WText* titleText() const { return titleText_; }
    std::int32_t flashCount() const { return flashCount_; }
    const RepeatTimer& flashTimer() const { return flashTimer_; }

private:
    RepeatTimer flashTimer_;
    std::int32_t flashCount_ = 0;
    WBackground* titleBar_ = nullptr;
    WText* titleText_ = nullptr;
};

class WFrameWindow : public WWindow {
public:
    WFrameWindow(WWindow* parent, const Rect& rect);
    ~WFrameWindow() override;

    void draw(DrawContext& context) override;
};

class WPopupFrame : public WWindow {
public:
    static constexpr std::int32_t kTitleHeight = 17;

    WPopupFrame(WWindow* parent, const Rect& rect, const String& title, bool fixed);
    ~WPopupFrame() override;

    void draw(DrawContext& context) override;

    /// Only the title stays; the height is kept for expand.
    void collapse();
    void expand();
    void onCollapse(ButtonPressEvent* event) { (void)event, collapse(); }
    void onExpand(ButtonPressEvent* event) { (void)event, expand(); }

    bool isCollapsed() const { return collapsed_; }
    bool isFixed() const { return fixed_; }
    std::int32_t savedHeight() const { return savedHeight_; }
    WButton* collapseButton() const { return collapseButton_; }
    WButton* expandButton() const { return expandButton_; }
    /// Where the owner puts the group's controls.
    WFrameWindow* contentFrame() const { return contentFrame_; }
    WText* fixedTitle() const { return fixedTitle_; }

private:
    bool collapsed_ = false;
    std::int32_t savedHeight_;
    WButton* collapseButton_ = nullptr;
    WButton* expandButton_ = nullptr;
    WFrameWindow* contentFrame_ = nullptr;
    WText* fixedTitle_ = nullptr;
    bool fixed_;
};
