#pragma once
// The window manager: the root of the window tree and the toolkit's link to
// the display and the input events. Each frame the application deletes the
// windows closed during the previous frame (flushDeletes), delivers the
// queued events (the input handlers run then), ticks the tree (tick) and,
// when the display can draw, repaints the dirty region (refresh). The manager
// also runs nested modal loops, keeps the mouse capture, the cursor, the tool
// tip and the dragged window, and records and replays input.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/InputRecord.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Display;
class DisplayChangeEvent;
class DisplayCloseEvent;
class KeyPressEvent;
class KeyReleaseEvent;
class MouseDoubleEvent;
class MouseMoveEvent;
class MousePressEvent;
class MouseReleaseEvent;
class MouseWheelEvent;

class WWindowManager : public WWindow {
public:
    /// The root without a display; the style and its font become the root's.
    WWindowManager(ApplicationLoop* application, Style* style);
    /// destroy(), then the tree goes with the root.
    ~WWindowManager() override;

    /// Attaches to the display: the root takes the screen's size and the
    /// input and display events are connected. False for a null display or
    /// when there is no style.
    bool openDisplay(Display* display);
    /// Disconnects the events and drops the default cursor and the display.
    void closeDisplay();
    void destroy() { closeDisplay(); }
    Display* display() const { return display_.get(); }
    /// The pointer's last position on the screen.
    const Point& mousePosition() const { return mousePosition_; }
    /// A pointer event has told mousePosition; before it the pointer could be anywhere.
    bool mousePositionKnown() const { return mousePositionKnown_; }

    /// The per-frame tick (the root's own hook): every window's tick, the
    /// drag window, the top modal window's active tick and the tool tip.
    void tick() override;
    /// Frame timing, then rootDraw.
    virtual void refresh();
    /// Paints the dirty region and flushes it to the display.
    void rootDraw();

    /// Adds a screen rectangle, clipped to the root, to the dirty region.
    void addDirtyRect(const Rect& rect);
    /// Adds a rectangle a window copied to the screen itself (flushed with each frame).
    void addBlittedRect(const Rect& rect);
    const Region& dirtyRegion() const { return dirtyRegion_; }
    const Region& blittedRegion() const { return blittedRegion_; }

    /// Queues the window for deletion at the next flush (once); a modal
    /// window leaves the modal list and its loop ends.
    void deleteLater(WWindow* window);
    /// Deletes the queued windows that nothing on the stack still uses.
    void flushDeletes();
    std::size_t pendingDeletes() const { return deleteList_.size(); }

    /// Puts the window on the modal list and, with runLoop, runs the
    /// application's loop until the window's modal loop ends.
    void runModal(WWindow* window, bool runLoop);
    WWindow* topModal() const { return topModal_; }
    const std::vector<WWindow*>& modalList() const { return modalList_; }
    /// The innermost window running a modal loop when it is a box standing
    /// over a screen (smaller than the root and than the smallest screen),
    /// else null.
    WWindow* standingBox() const;
    /// A window opened on the root while a box stands goes under the box's
    /// branch: a question is never hidden by what opened after it.
    void addChild(WWindow* child, bool atBottom) override;
    /// The root's child holding the window comes on top of the other windows
    /// on the root (a screen opening a window the person asked for), under a
    /// box that stands.
    void raiseBranchOf(WWindow* window);

    /// The old holder gets endCapture, the new one beginCapture; answers the
    /// old one. A window inside the holder only borrows the capture: when it
    /// releases it, the holder has it again.
    WWindow* setMouseCapture(WWindow* window);
    WWindow* captureWindow() const { return captureWindow_; }
    /// The window follows the mouse at the offset; the previous one is closed (cancel).
    void setDragWindow(WWindow* window, const Point& offset);
    WWindow* dragWindow() const { return dragWindow_; }
    /// The manager owns the tool-tip window; the previous one is deleted.
    void setTooltipWindow(WWindow* window);
    WWindow* tooltipWindow() const { return tooltipWindow_; }
    /// The place, in this window's coordinates, of the window the shown tool
    /// tip describes; empty when none is shown. The tool tip keeps off it.
    const Rect& tooltipSubject() const { return tooltipSubject_; }
    /// The places, in this window's coordinates, of the other controls (shown
    /// windows with a help text) and shown labels while a tool tip is shown:
    /// it keeps off them where it can.
    const std::vector<Rect>& tooltipNeighbours() const { return tooltipNeighbours_; }

    void showCursor(bool visible);
    bool cursorVisible() const { return cursorVisible_; }
    /// "software", "hardware" or "threaded"; hardware modes fall back to
    /// software on a display that cannot draw the cursor.
    void setCursorMode(const String& mode);
    const String& cursorMode() const { return cursorMode_; }
    /// The display draws the cursor (hardware and threaded modes on a display that can).
    bool usesHardwareCursor() const { return hardwareCursor_; }
    void setDefaultCursor(Cursor* cursor);
    Cursor* activeCursor() const { return activeCursor_.get(); }
    /// The active cursor's screen rectangle; (-1, -1, -1, -1) without one.
    Rect cursorRect() const;
    void invalidateSoftwareCursor();
    bool requestCursor(WWindow* requester, Cursor* cursor, bool hoverOnly) override;
    /// While set, the pointer shows this cursor over every window (work runs
    /// inside one call and nothing under the pointer answers); the windows'
    /// requests meanwhile are kept, and null shows the last of them again.
    void setBusyCursor(Cursor* cursor);
    Cursor* busyCursor() const { return busyCursor_.get(); }

    /// A press at the screen point, to the capture window or the window under
    /// it, as one from the display goes (not recorded: its own press was).
    void routeMousePress(Point screenPoint, std::uint8_t button, std::uint16_t modifiers);

    // Input and display handlers, connected by openDisplay.
    void evtMousePress(MousePressEvent* event);
    void evtMouseRelease(MouseReleaseEvent* event);
    void evtMouseDouble(MouseDoubleEvent* event);
    void evtMouseMove(MouseMoveEvent* event);
    void evtMouseWheel(MouseWheelEvent* event);
    void evtKeyPress(KeyPressEvent* event);
    void evtKeyRelease(KeyReleaseEvent* event);
    void evtDisplayChange(DisplayChangeEvent* event);
    void evtDisplayClose(DisplayCloseEvent* event);

    /// Feeds recorded input back through the handlers; kinds above 6 are skipped.
    void replayInput(const std::vector<InputRecord>& records);

    /// The clock refresh reads (the engine clock unless a test replaces it).
    void setClockForTests(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    // Frame timing, read by every window.
    std::int64_t frameTimeMs = 0;
    std::int32_t frameDeltaMs = 0;
    float frameTimeSeconds = 0.0f;
    float frameDeltaSeconds = 0.0f;
    std::int32_t framesPerSecond = 0;

    bool recordingInput = false;
    std::vector<InputRecord> inputRecords;
    bool suspendTick = false;
    /// Called after each frame is painted, with the tree as it was drawn.
    /// Work run inside one call paints its own frames (a wait screen over
    /// it): no step of the program's loop sees that screen, so a test looks
    /// at it here.
    std::function<void()> framePainted;
    bool showRepaintCounts = false;
    bool showWindowOutlines = false;

    /// The root window, where screens are added: the manager itself.
    WWindow* root() { return this; }
    /// The application whose loop modal windows run; may be null.
    ApplicationLoop* application() const { return application_; }
    /// Frames drawn since the manager was made.
    std::uint64_t frameCount() const { return frameCount_; }

    /// Whether the previous frame took the page-flipping path.
    bool lastFrameFlipped() const { return flippedLastFrame_; }

private:
    friend class WWindow;

    /// The style and its normal font become the root's.
    void takeStyle(Style* style);
    /// The running modal window's branch of the root drawn above every other:
    /// a question hidden under a window opened before it could not be answered.
    void keepModalOnTop();
    /// A dying window leaves every list and the capture without callbacks.
    void forgetWindow(WWindow* window);
    /// Notes the shown controls below the window other than the subject.
    void collectTooltipNeighbours(const WWindow& window, const WWindow* subject);
    void record(InputRecord::Kind kind, std::uint8_t key, std::uint8_t character, std::uint16_t modifiers, Point at,
                std::int32_t wheel);
    /// The mouse target: the capture window (position translated) or the root.
    WWindow* mouseTarget(Point& point);
    /// The innermost running dialog, or null.
    WWindow* runningDialog() const;
    /// A key to the capture window, then to the windows standing above the
    /// running dialog and the dialog (else the root); an Escape nothing takes
    /// cancels the innermost running dialog. Answers whether a window took it.
    bool deliverKey(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers, bool press);
    /// Input coordinates kept on the screen before any window arithmetic.
    Point screenPoint(std::int32_t x, std::int32_t y) const;
    /// The window leaves the holders waiting to take the capture back.
    void forgetOuterCapture(WWindow* window);
    /// The root's child holding the window (the window itself on the root), or null.
    WWindow* branchOf(WWindow* window) const;
    /// Draws the software cursor into the context.
    void drawSoftwareCursor(DrawContext& context);
    /// Shows the busy cursor, else the one the hovered windows asked for, else the default.
    void showCursorInForce();

    WWindow* dragWindow_ = nullptr;
    Point dragOffset_;
    Region dirtyRegion_;
    Region drawnRegion_;
    Region blittedRegion_;
    std::int64_t nextSecond_ = 0;
    std::int32_t framesThisSecond_ = 0;
    std::vector<WWindow*> modalList_{nullptr};
    WWindow* topModal_ = nullptr;
    WWindow* tooltipWindow_ = nullptr;
    Rect tooltipSubject_;
    std::vector<Rect> tooltipNeighbours_;
    WWindow* captureWindow_ = nullptr;
    /// Holders whose capture a window inside them borrowed, innermost last.
    std::vector<WWindow*> outerCaptures_;
    std::vector<WWindow*> deleteList_;
    ApplicationLoop* application_;
    Ref<Display> display_;
    Ref<Cursor> defaultCursor_;
    Ref<Cursor> activeCursor_;
    /// What the hovered windows asked for last (null: the default).
    Ref<Cursor> requestedCursor_;
    Ref<Cursor> busyCursor_;
    bool cursorVisible_ = true;
    bool usingDefaultCursor_ = true;
    String cursorMode_;
    bool hardwareCursor_ = false;
    bool threadedCursor_ = false;
    std::int64_t lastInputTime_ = 0;
    Point mousePosition_;
    bool mousePositionKnown_ = false;
    bool flippedLastFrame_ = false;
    bool connected_ = false;
    /// The profiler was asked for while a box stood: it opens when the box has gone.
    bool profilerWaiting_ = false;
    std::uint64_t frameCount_ = 0;
    std::function<std::int64_t()> clock_;
};
