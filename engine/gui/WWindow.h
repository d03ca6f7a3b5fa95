#pragma once
// The base of every window, dialog, control and screen. Windows form one tree
// whose root is the window manager; a window owns its children and deletes
// them with itself. A window's rectangle is in its parent's coordinates and
// everything it receives is in its own. The child list is the z-order: the
// first child is painted first, the last lies on top.
//
// A closed window leaves the tree and is deleted by the window manager at the
// start of a later frame, once nothing on the stack still uses it (its modal
// loop, a tick, paint or input dispatch running in it or below it).

#include <cstdint>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "engine/window/Region.h"

class Cursor;
class DrawContext;
class Font;
class Style;
class WWindowManager;

class WWindow : public EventHandler {
public:
    // Attribute flags.
    static constexpr std::uint8_t kMouseTransparent = 0x01;  ///< skipped when the hover is computed
    static constexpr std::uint8_t kConsumesMouse = 0x04;     ///< default mouse handlers answer handled
    static constexpr std::uint8_t kTransparent = 0x08;       ///< does not hide what lies below it
    // State flags.
    static constexpr std::uint8_t kHovered = 0x01;
    static constexpr std::uint8_t kFocused = 0x02;
    static constexpr std::uint8_t kInFocusPath = 0x04;
    static constexpr std::uint8_t kDeletePending = 0x08;
    static constexpr std::uint8_t kInModalLoop = 0x10;
    static constexpr std::uint8_t kOnModalList = 0x20;
    // Window flags.
    static constexpr std::uint8_t kVisible = 0x01;
    static constexpr std::uint8_t kCaptured = 0x02;
    static constexpr std::uint8_t kKeepHover = 0x04;
    static constexpr std::uint8_t kModalFlag = 0x08;  ///< takes the parent's hover wherever the mouse is

    /// A window with the empty rectangle; with a parent, its topmost child.
    explicit WWindow(WWindow* parent);
    /// A window with the rectangle (parent coordinates).
    WWindow(WWindow* parent, const Rect& rect);
    WWindow(const WWindow&) = delete;
    WWindow& operator=(const WWindow&) = delete;
    ~WWindow() override;

    // ---- Invalidation and painting -------------------------------------------
    virtual void invalidateRegion(const Region& region);
    virtual void invalidateRect(const Rect& rect);
    /// Invalidates (0, 0, width, height).
    virtual void invalidate();
    /// Paints the window; the context is clipped to what is to be painted.
    virtual void draw(DrawContext& context);
    virtual bool isTransparent() const { return (attributes_ & kTransparent) != 0; }
    /// Frames the window's own picture draws (a face's room for its label, the
    /// boxes of a background picture), in its own coordinates: a text reaching
    /// into one is meant to lie within it.
    virtual std::vector<Rect> drawnFrames() const { return {}; }
    /// Visible and the point (window coordinates) lies inside.
    virtual bool contains(const Point& point) const;
    virtual void hide() { setVisible(false); }
    virtual void show() { setVisible(true); }
    /// Both showing and hiding repaint the window's area.
    virtual void setVisible(bool visible);

    // ---- Closing and modality --------------------------------------------------
    /// Runs the window modally until it closes; answers the result.
    virtual std::int32_t execute();
    virtual bool canClose() { return true; }
    /// close(result) when canClose() agrees.
    virtual void tryClose(std::int32_t result);
    /// Stores the result, ends the modal loops in this subtree, leaves the
    /// parent and queues the window for deletion (at once without a manager).
    virtual void close(std::int32_t result);

    // ---- Tree ----------------------------------------------------------------
    /// Links the child on top (or at the bottom); it takes this window's style and font.
    virtual void addChild(WWindow* child, bool atBottom);
    virtual void removeChild(WWindow* child);
    virtual WWindow* getRoot();

    // ---- Geometry ----------------------------------------------------------------
    virtual void moveBy(const Point& delta);
    virtual void moveTo(const Point& point);
    virtual void setSize(const Point& size);
    virtual void setX(std::int32_t x) { moveTo(Point(x, rect_.top)); }
    virtual void setY(std::int32_t y) { moveTo(Point(rect_.left, y)); }
    virtual void setWidth(std::int32_t width) { setSize(Point(width, height())); }
    virtual void setHeight(std::int32_t height) { setSize(Point(width(), height)); }
    virtual void setRect(const Rect& rect);
    virtual void centreInParent();
    /// Shifts the rectangle into the parent without invalidating or notifying.
    virtual void keepInsideParent();
    /// Moves the window so that the root shows it whole (its top left kept
    /// in sight when it is larger than the root).
    void moveInsideRoot();
    /// Opened where its caller asks, it is moved inside the root as it shows
    /// (execute, openModeless): a dialog placed by a control near an edge.
    virtual bool keepsInsideRoot() const { return false; }
    virtual void bringToFront();
    virtual void sendToBack();
    virtual void setText(const String& text);
    virtual void setColor(const ColorVector& color);
    virtual void arrangeChildrenInRows();
    virtual void arrangeChildrenInColumns();
    virtual void fitToChildren();

    // ---- Input state ---------------------------------------------------------------
    virtual void setCursor(Cursor* cursor);
    /// Recomputes the hover child; true when it changed.
    virtual bool updateHover();
    virtual void focusNext();
    virtual void focusPrevious();
    /// Acts only for a direct child or null.
    virtual void setFocusChild(WWindow* child);
    virtual void focus();
    virtual void setModalFlag() { windowFlags_ |= kModalFlag; }
    virtual void clearModalFlag() { windowFlags_ &= static_cast<std::uint8_t>(~kModalFlag); }
    virtual void captureMouse();
    virtual void captureMouseKeepHover();
    virtual bool releaseMouse();
    virtual void setFont(Font* font) { font_ = font; }

    // ---- Hooks -------------------------------------------------------------------
    virtual void tick() {}
    /// The per-frame hook of the top modal window's subtree.
    virtual void activeTick() {}
    virtual bool onMouseMove(const Point& point, std::uint16_t modifiers);
    virtual bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    virtual bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    virtual bool onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    virtual bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers);
    virtual bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers);
    virtual bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers);
    virtual void onMouseEnter(const Point& point) { (void)point; }
    virtual void onMouseLeave() {}
    virtual void onMouseCaptureLost() {}
    virtual void onMouseCaptureGained() {}
    virtual void onFocusGained() {}
    virtual void onFocusLost() {}
    virtual void onParentChanged() {}
    virtual void onShow() {}
    virtual void onHide() {}
    virtual void onCancelInput() {}
    virtual void onTextChanged() {}
    virtual void onClose() {}
    virtual void onExecute() {}
    /// tick, then every child's tickAll, first to last, hidden ones included.
    virtual void tickAll();
    virtual void activeTickAll();
    virtual void onResized(const Point& size) { (void)size; }
    virtual void onParentSizeChanged(const Point& parentSize) { (void)parentSize; }
    virtual void layout() {}
    virtual void onParentResized(const Point& parentSize) { (void)parentSize; }
    virtual void onMoved(const Point& delta) { (void)delta; }
    virtual void onParentMoved(const Point& delta) { (void)delta; }
    virtual void onChildResized(const Point& childSize) { (void)childSize; }
    virtual void onChildMoved(const Point& delta) { (void)delta; }
    /// Takes the new parent's manager and mouse position and repaints.
    virtual void parentChanged();
    virtual void enterFocus();
    virtual void leaveFocus();
    virtual void enterHover(const Point& point);
    virtual void leaveHover();
    virtual void endCapture();
    virtual void beginCapture();

    // ---- Dispatch ----------------------------------------------------------------
    /// The mouse follows the hover chain down; the deepest taker answers.
    virtual bool mouseMove(const Point& point, std::uint16_t modifiers);
    /// A press also makes every window on its way the focus child of its parent.
    virtual bool mousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    virtual bool mouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    virtual bool mouseWheel(const Point& point, float delta, std::uint16_t modifiers);
    virtual bool mouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    /// The focus child first (even hidden), then the visible children, then the window.
    virtual bool keyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers);
    virtual bool keyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers);
    virtual void cancelInput();
    /// Passes a cursor request up towards the window manager.
    virtual bool requestCursor(WWindow* requester, Cursor* cursor, bool hoverOnly);
    /// Puts the window on the keyboard focus path with its focus child pointing at child.
    virtual bool requestKeyboardFocus(WWindow* child);
    virtual bool releaseKeyboardFocus(WWindow* child);

    // ---- Not virtual ---------------------------------------------------------------
    /// Enters the modal list without a loop.
    bool openModeless();
    /// Targets for button callbacks: tryClose(4) and tryClose(16).
    void closeOk(Event* event);
    void closeCancel(Event* event);
    /// The screen position of the window's origin.
    Point screenOrigin() const;
    /// The topmost visible child containing the point, or null.
    WWindow* childAt(const Point& point) const;
    /// The deepest window under the point; this window when no child holds it.
    WWindow* deepestChildAt(const Point& point);
    WWindow* findChild(std::int32_t id) const;
    bool isChildOf(const WWindow* w) const { return parent_ == w; }
    bool isDescendantOf(const WWindow* w) const;
    bool hasChild(const WWindow* w) const { return w != nullptr && w->parent_ == this; }
    bool hasDescendant(const WWindow* w) const;
    bool isSelfOrDescendant(const WWindow* w) const { return w == this || hasDescendant(w); }
    /// Cuts the region (window coordinates) to what of this window shows on
    /// screen: inside it, not under children (opaque ones, or all), not under
    /// later siblings of it or of an ancestor.
    void visibleRegion(Region& region, bool includeTransparent) const;
    /// The same without the children; origin is this window's origin in the
    /// region's coordinates.
    void clipToVisible(Region& region, const Point& origin, bool includeTransparent) const;
    /// The paint walk over the context (this window's coordinates).
    void paint(const DrawContext& context);

    // ---- Fields --------------------------------------------------------------------
    WWindow* parent() const { return parent_; }
    WWindow* firstChild() const { return firstChild_; }
    WWindow* lastChild() const { return lastChild_; }
    WWindow* previous() const { return previous_; }
    WWindow* next() const { return next_; }
    const Rect& rect() const { return rect_; }
    std::int32_t width() const { return rect_.right - rect_.left; }
    std::int32_t height() const { return rect_.bottom - rect_.top; }
    Point topLeft() const { return Point(rect_.left, rect_.top); }
    bool isVisible() const { return (windowFlags_ & kVisible) != 0; }
    WWindowManager* windowManager() const { return windowManager_; }
    Style* style() const { return style_; }
    void setStyle(Style* style) { style_ = style; }
    Font* font() const { return font_; }
    Cursor* cursor() const { return cursor_.get(); }
    const ColorVector& color() const { return color_; }
    const String& text() const { return text_; }
    WWindow* focusChild() const { return focusChild_; }
    WWindow* hoverChild() const { return hoverChild_; }
    const Point& mousePos() const { return mousePos_; }
    std::int32_t result() const { return result_; }
    std::int32_t repaintCount() const { return repaintCount_; }

    std::uint8_t attributes() const { return attributes_; }
    void setAttribute(std::uint8_t bits, bool on) { setBits(attributes_, bits, on); }
    std::uint8_t stateFlags() const { return state_; }
    bool hasState(std::uint8_t bits) const { return (state_ & bits) != 0; }
    void setState(std::uint8_t bits, bool on) { setBits(state_, bits, on); }
    std::uint8_t windowFlags() const { return windowFlags_; }
    bool hasWindowFlag(std::uint8_t bits) const { return (windowFlags_ & bits) != 0; }

    /// The condition of the window's modal loop.
    bool& modalRunning() { return modalRunning_; }
    /// True while a tick, paint or dispatch of this window is on the stack.
    bool isBusy() const { return busy_ > 0; }
    /// The window or one below it is busy or in a modal loop that has not returned.
    bool isInUse() const;

    std::int32_t id = 0;
    String name;
    String helpText;
    std::uint8_t markA = 0;
    std::uint8_t markB = 0;
    EventCallback onMouseEnterCallback;
    EventCallback onMouseLeaveCallback;
    EventCallback onFocusGainedCallback;
    EventCallback onFocusLostCallback;
    EventCallback userCallbackA;
    EventCallback userCallbackB;

protected:
    /// A handler of this window runs: the window counts as busy until it returns.
    void beginDelivery() override { ++busy_; }
    void endDelivery() override { --busy_; }
    /// Repaints, for the parent, the area a child left (old rectangle, parent coordinates).
    void repaintChildArea(WWindow* child, const Rect& oldRect);
    void invalidateRegionImpl(const Region& region);
    /// tickAll on every child, first to last, this window counted busy.
    void tickChildren();
    /// Ends the modal loops of w and its subtree; modal windows in it go too.
    void closeTree(WWindow* w);
    void setHoverChild(WWindow* child);
    /// Posts a WindowEvent naming this window through the record, when it is set.
    void postWindowEvent(const EventCallback& callback);
    /// The repaint count in the top-left corner (the manager's debug display).
    void drawRepaintCount(DrawContext& context);

    std::int32_t repaintCount_ = 0;

private:
    friend class WWindowManager;

    /// A place in a walk over the children that survives their removal.
    struct ChildCursor {
        WWindow* next;
        ChildCursor* outer;
    };
    /// Calls f on every child, first to last; a child removed during the
    /// walk is skipped, one added on top is visited. f answers true to stop.
    template <typename F>
    bool forEachChild(F&& f);
    void link(WWindow* child, bool atBottom);
    void unlink(WWindow* child);
    /// The part of removeChild a dying child needs: no calls back into it.
    void forgetDyingChild(WWindow* child);
    static void setBits(std::uint8_t& flags, std::uint8_t bits, bool on) {
        flags = on ? static_cast<std::uint8_t>(flags | bits) : static_cast<std::uint8_t>(flags & ~bits);
    }

    WWindow* parent_ = nullptr;
    WWindow* firstChild_ = nullptr;
    WWindow* lastChild_ = nullptr;
    WWindow* previous_ = nullptr;
    WWindow* next_ = nullptr;

    std::uint8_t attributes_ = 0;
    std::int32_t result_ = 0;
    WWindowManager* windowManager_ = nullptr;
    Point mousePos_{-1, -1};
    Rect rect_;
    Ref<Cursor> cursor_;
    Style* style_ = nullptr;
    Font* font_ = nullptr;
    ColorVector color_{1.0f, 1.0f, 1.0f};
    String text_;
    WWindow* focusChild_ = nullptr;
    WWindow* hoverChild_ = nullptr;
    std::uint8_t state_ = 0;
    bool modalRunning_ = false;
    std::uint8_t windowFlags_ = kVisible;

    std::int32_t busy_ = 0;
    ChildCursor* cursors_ = nullptr;
};
