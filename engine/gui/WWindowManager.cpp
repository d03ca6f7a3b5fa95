/*
 * Runs the root of the window tree: it turns display events into calls on windows, paints
 * invalidated areas once a frame, nests modal loops and deletes closed windows late. openDisplay
 * connects the evt handlers; those for input stamp lastInputTime_, record the event and send it to
 * the capture holder or down the tree. refresh sets the frame time that those stamps, the records
 * and the tool tip delay read, then calls rootDraw, while tick advances the windows, the drag
 * window and the tool tip. The delete list, the modal list (innermost first) and the capture stack
 * hold plain pointers, so a window must leave them before its memory goes.
 */
#include "engine/gui/WWindowManager.h"

#include <algorithm>
#include <cstdint>

#include "engine/display/Cursor.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayEvents.h"
#include "engine/event/EventManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WProfile.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/Style.h"
#include "engine/style/StyleManager.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"

namespace {

constexpr const char* kWindowManagerSource = "window/window_manager";
/// The tool tip shows after more than this many milliseconds without input.
constexpr std::int64_t kTooltipDelayMs = 500;
constexpr std::uint8_t kKeyR = 82;
constexpr std::uint8_t kKeyP = 80;
constexpr std::uint8_t kKeyB = 66;
constexpr std::uint8_t kEscapeKey = 11;
constexpr std::uint8_t kTabKey = 9;
constexpr std::uint8_t kEnterKey = 10;
constexpr std::uint8_t kKeypadEnterKey = 155;
// Both modifiers must be held: evtKeyPress compares the masked bits with the whole mask, so one of
// the two alone does nothing.
constexpr std::uint16_t kDebugKeyModifiers = keymod::kControl | keymod::kAlt;

/// A handler of the window or of one inside it is on the stack.
bool busyWithin(const WWindow& window) {
    // Modal loops are left out on purpose, unlike in isInUse: a box that stands is in its loop the
    // whole time, and addChild needs to know whether the box's own code is running right now.
    if (window.isBusy()) return true;
    for (const WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
        if (busyWithin(*child)) return true;
    }
    return false;
}

/// Marks a mouse button held or released in the table of held keys.
void setKeyDown(std::uint8_t button, std::uint8_t down) {
    std::uint16_t unusedModifiers = 0;
    updateKeyState(button, down, unusedModifiers);
}

/// A coordinate kept on the screen (0 .. extent - 1; 0 for an empty screen),
/// so that no window arithmetic on it can overflow.
std::int32_t onScreen(std::int32_t value, std::int32_t extent) { return std::clamp(value, 0, std::max(extent - 1, 0)); }

/// Wheel notches as a recorded integer: truncated toward zero, saturated,
/// and 0 for a value that is not a number.
std::int32_t truncateWheel(float delta) {
    // The checks come before the cast because converting NaN or an out-of-range float to an
    // integer is undefined. 2.9 gives 2, -2.9 gives -2, and 1e10 gives INT32_MAX.
    if (!(delta == delta)) return 0;
    if (delta >= 2147483647.0f) return INT32_MAX;
    if (delta <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(delta);
}

}  // namespace

WWindowManager::WWindowManager(ApplicationLoop* application, Style* style)
    : WWindow(nullptr), application_(application), clock_(&currentTimeMs) {
    // The root has no parent to take a manager from, so it names itself; windows linked below it
    // take the pointer from here.
    windowManager_ = this;
    takeStyle(style);
}

// Style and font change together, the font being null without a style. Neither call walks the
// children: a window takes both when it is linked.
void WWindowManager::takeStyle(Style* style) {
    setStyle(style);
    setFont(style != nullptr ? style->font_normal : nullptr);
}

WWindowManager::~WWindowManager() {
    destroy();
    delete tooltipWindow_;
    tooltipWindow_ = nullptr;
    // Closed windows are out of the tree: they go here or nowhere.
    const auto deleteClosed = [this] {
        // Each window leaves the list before its delete, because its destructor may queue or
        // remove others. Unlike flushDeletes this does not ask isInUse, as no later frame will
        // come.
        while (!deleteList_.empty()) {
            WWindow* window = deleteList_.back();
            deleteList_.pop_back();
            delete window;
        }
    };
    deleteClosed();
    modalList_.clear();
    topModal_ = nullptr;
    captureWindow_ = nullptr;
    dragWindow_ = nullptr;
    inputRecords.clear();
    // The children are deleted by the base; they must not call back into the lists.
    while (WWindow* child = firstChild()) {
        delete child;
        // A dying window may close others (a list box closes its items).
        deleteClosed();
    }
}

// ---- Display -----------------------------------------------------------------------

bool WWindowManager::openDisplay(Display* display) {
    if (display == nullptr) return false;
    // The reference is taken before closeDisplay drops the old one; otherwise reopening the
    // display already in use could destroy it in between.
    Ref<Display> held = Ref<Display>::share(display);
    closeDisplay();
    display_ = std::move(held);
    if (style() == nullptr) takeStyle(styleManager().findStyle(String()));
    // On this failure the display stays held, but no events are connected and connected_ is still
    // false.
    if (style() == nullptr) {
        reportFatal(kWindowManagerSource, 403, "Could not find a window style");
        return false;
    }
    if (Image* screen = display_->getScreenImage()) setSize(Point(screen->width(), screen->height()));

    EventManager& events = eventManager();
    events.connect(EventCallback(this, &WWindowManager::evtMousePress), MousePressEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtMouseRelease), MouseReleaseEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtMouseDouble), MouseDoubleEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtMouseMove), MouseMoveEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtMouseWheel), MouseWheelEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtKeyPress), KeyPressEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtKeyRelease), KeyReleaseEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtDisplayChange), DisplayChangeEvent::eventType());
    events.connect(EventCallback(this, &WWindowManager::evtDisplayClose), DisplayCloseEvent::eventType());
    connected_ = true;

    defaultCursor_ = Ref<Cursor>::share(style()->cursor_normal);
    if (defaultCursor_) {
        // A cursor some window asked for earlier stays the active one; the style's cursor replaces
        // it only while the default is in use.
        if (usingDefaultCursor_) activeCursor_ = defaultCursor_;
        display_->setCursor(defaultCursor_.get());
    }
    return true;
}

// May be called with nothing open, as openDisplay does the first time. A requested or busy cursor
// survives, so it can be shown again on the next display.
void WWindowManager::closeDisplay() {
    if (connected_) eventManager().disconnectHandler(this);
    connected_ = false;
    defaultCursor_.reset();
    if (activeCursor_ && usingDefaultCursor_) activeCursor_.reset();
    display_.reset();
}

// ---- Frame ---------------------------------------------------------------------------

void WWindowManager::tick() {
    static Profile section("WWindowManager::tick");
    ProfileScope scope(&section);
    // Suspends the rest of the frame tick as well: dragging, active ticks, the waiting profiler
    // and the tool tip.
    if (suspendTick) return;
    // The root's own hook is this frame tick: only the windows below it tick.
    tickChildren();
    // Placed after the children have ticked, from the mouse position and the offset given to
    // setDragWindow: mouse (300, 200) with offset (-10, -5) gives (290, 195).
    if (dragWindow_ != nullptr) {
        dragWindow_->moveTo(Point(mousePosition_.x + dragOffset_.x, mousePosition_.y + dragOffset_.y));
    }
    // The top of the modal list may be a modeless window too, since runModal sets topModal_ with
    // or without a loop.
    if (topModal_ != nullptr) topModal_->activeTickAll();
    // evtKeyPress sets the flag when a box stands; the first tick without one opens the profiler,
    // which the tree then owns through its parent.
    if (profilerWaiting_ && standingBox() == nullptr) {
        profilerWaiting_ = false;
        new WProfile(root());
    }
    if (tooltipWindow_ == nullptr) return;
    const bool attached = tooltipWindow_->parent() != nullptr;
    // Exactly 500 ms of rest is not enough, 501 is. Both times are frame times, so the delay is
    // measured in steps of whole frames.
    if (frameTimeMs - lastInputTime_ > kTooltipDelayMs) {
        // Being attached also marks that this rest was looked up already: the search runs once,
        // and a window that slides under a still mouse changes nothing until the next input.
        if (attached) return;
        // Looked up before the tip is linked, or the tip itself could be the window found.
        WWindow* under = deepestChildAt(mousePosition_);
        addChild(tooltipWindow_, false);
        if (under != nullptr && !under->helpText.empty()) {
            const Point at = under->screenOrigin();
            const Point base = screenOrigin();
            // Kept in the root's coordinates, like the neighbours: an 80 by 20 control at (100,
            // 50) gives (100, 50, 180, 70).
            tooltipSubject_ =
                Rect(at.x - base.x, at.y - base.y, at.x - base.x + under->width(), at.y - base.y + under->height());
            tooltipNeighbours_.clear();
            collectTooltipNeighbours(*this, under);
            tooltipWindow_->moveTo(mousePosition_);
            tooltipWindow_->setText(under->helpText);
        }
    } else if (attached) {
        // Input takes the tip down but does not delete it: emptied and unlinked, it waits for the
        // next rest.
        tooltipSubject_ = Rect();
        tooltipNeighbours_.clear();
        tooltipWindow_->setText(String(""));
        tooltipWindow_->moveTo(Point(-1000, -1000));
        removeChild(tooltipWindow_);
    }
}

// Gathers, in root coordinates, the rectangles a tip should keep clear of. tooltipSubject_ must be
// set before the call, as the containment test reads it.
void WWindowManager::collectTooltipNeighbours(const WWindow& window, const WWindow* subject) {
    const Point base = screenOrigin();
    for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
        // Skips the whole subtree as well, so what lies inside the subject or inside a hidden
        // panel is no neighbour.
        if (!child->isVisible() || child == tooltipWindow_ || child == subject) continue;
        // A label that shows a text is read as a control is: the tip keeps off it too.
        const bool label = dynamic_cast<const WText*>(child) != nullptr && !child->text().empty();
        if (!child->helpText.empty() || label) {
            const Point at = child->screenOrigin();
            const Rect place(at.x - base.x, at.y - base.y, at.x - base.x + child->width(),
                             at.y - base.y + child->height());
            // A panel around the described control is its setting, not a neighbour.
            if (!place.isEmpty() && place.intersected(tooltipSubject_) != tooltipSubject_)
                tooltipNeighbours_.push_back(place);
        }
        // A panel left out above is still walked, since the controls beside the subject lie in it.
        // With the subject at (100, 50, 180, 70), a panel (90, 40, 300, 200) contains it and is
        // dropped, while a label in it at (20, 50, 90, 70) is kept.
        collectTooltipNeighbours(*child, subject);
    }
}

void WWindowManager::refresh() {
    static Profile section("WWindowManager::refresh()");
    ProfileScope scope(&section);
    const std::int64_t now = clock_();
    // Subtracting the low 32 bits as unsigned avoids signed overflow and holds across their wrap:
    // from 4294967290 to 4294967306 the low parts are 4294967290 and 10, and the difference is 16.
    frameDeltaMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(frameTimeMs));
    frameTimeMs = now;
    frameTimeSeconds = static_cast<float>(frameTimeMs) * 0.001f;
    frameDeltaSeconds = static_cast<float>(frameDeltaMs) * 0.001f;
    // Publishes the frames counted since the last boundary. The next boundary is set from now, not
    // from the old one, so a long stall is followed by one update and no burst: with nextSecond_
    // at 5000, a frame at 5012 moves it to 6012.
    if (frameTimeMs >= nextSecond_) {
        nextSecond_ = frameTimeMs + 1000;
        framesPerSecond = framesThisSecond_;
        framesThisSecond_ = 0;
    }
    rootDraw();
    ++framesThisSecond_;
}

void WWindowManager::rootDraw() {
    static Profile section("WWindowManager::rootDraw()");
    ProfileScope scope(&section);
    ++frameCount_;
    if (!display_) {
        // Nothing to paint on: the areas are forgotten like painted ones.
        dirtyRegion_.clear();
        blittedRegion_.clear();
        return;
    }
    const bool flipping = display_->isPageFlipping();
    // A page-flipping display is handed the area painted last frame at the start of this one.
    // flippedLastFrame_ skips this on the first flipping frame, when no flipped frame came before
    // it.
    if (flipping && flippedLastFrame_) display_->flush(drawnRegion_, nullptr);
    drawnRegion_.clear();

    // Copied and cleared before painting, so an area that a window invalidates while it is being
    // painted is kept for the next frame instead of being lost.
    Region painted = dirtyRegion_;
    // Clipped again although addDirtyRect clips, because the root's size may have changed after an
    // area was added.
    painted.intersectRect(rect());
    dirtyRegion_.clear();
    Image* screen = display_->getScreenImage();
    std::unique_ptr<DrawContext> context = display_->createDrawContext(screen, painted, topLeft());
    if (context && !context->clipRegion().empty()) {
        display_->beginDraw();
        paint(*context);
        // Comes after the windows so that the cursor lies on top of them. The context's clip holds
        // here too, so the cursor appears only where its rectangle was invalidated.
        drawSoftwareCursor(*context);
        display_->endDraw();
    }
    if (flipping) {
        // With flipping, the area waits in drawnRegion_ for the flush of the next frame; otherwise
        // it is flushed at once together with what was blitted.
        drawnRegion_ = painted;
    } else {
        display_->flush(painted, &blittedRegion_);
    }
    // What windows blitted is presented with this frame; kept, it would be
    // flushed again every frame after.
    blittedRegion_.clear();
    flippedLastFrame_ = flipping;
    if (framePainted) framePainted();
}

void WWindowManager::drawSoftwareCursor(DrawContext& context) {
    if (!cursorVisible_ || hardwareCursor_ || !activeCursor_) return;
    const Point hot = activeCursor_->hotSpot();
    context.drawImage(activeCursor_->image(), Point(mousePosition_.x - hot.x, mousePosition_.y - hot.y), nullptr,
                      nullptr);
}

// Keeps the region inside the root: with a root of 800 by 600, (790, 0, 900, 10) is stored as
// (790, 0, 800, 10), and a rectangle wholly outside is dropped.
void WWindowManager::addDirtyRect(const Rect& r) {
    const Rect clipped = r.intersected(rect());
    if (!clipped.isEmpty()) dirtyRegion_.addRect(clipped);
}

void WWindowManager::addBlittedRect(const Rect& r) {
    const Rect clipped = r.intersected(rect());
    if (!clipped.isEmpty()) blittedRegion_.addRect(clipped);
}

// ---- Deletion and modal loops ----------------------------------------------------------

void WWindowManager::deleteLater(WWindow* window) {
    // The pending flag keeps a window from being queued twice, which would delete it twice. The
    // manager itself is never queued.
    if (window == nullptr || window == this || window->hasState(kDeletePending)) return;
    deleteList_.push_back(window);
    window->setState(kDeletePending, true);
    // The window still lives here, so it is told through endCapture, and an outer holder gets the
    // capture back.
    if (captureWindow_ == window) setMouseCapture(nullptr);
    forgetOuterCapture(window);
    if (window->hasState(kOnModalList)) {
        window->setState(kOnModalList, false);
        // Ends the window's modal loop at its next check. The window must outlive that loop, which
        // is why flushDeletes leaves windows in use on the list.
        window->modalRunning() = false;
        modalList_.erase(std::remove(modalList_.begin(), modalList_.end(), window), modalList_.end());
        topModal_ = modalList_.front();
    }
}

void WWindowManager::flushDeletes() {
    // A window still in use (its modal loop, or a tick or dispatch on the
    // stack in it or below it) stays queued for a later flush. Deleting one
    // window may delete others queued below it, which then leave the list.
    std::vector<WWindow*> kept;
    while (!deleteList_.empty()) {
        WWindow* window = deleteList_.front();
        // Taken off before the delete, because destructors may change the list. Windows queued by
        // a destructor are handled in this same flush.
        deleteList_.erase(deleteList_.begin());
        if (window->isInUse()) {
            kept.push_back(window);
            continue;
        }
        delete window;
    }
    // Windows kept go back in their old order, ahead of the rest. With A in its modal loop and B
    // idle, the list A, B becomes A.
    deleteList_.insert(deleteList_.begin(), kept.begin(), kept.end());
}

// Clears the manager's pointers to the window without calling into it, so it suits a window being
// destroyed. The capture is therefore simply dropped, where deleteLater hands it on with
// endCapture.
void WWindowManager::forgetWindow(WWindow* window) {
    deleteList_.erase(std::remove(deleteList_.begin(), deleteList_.end(), window), deleteList_.end());
    if (window->hasState(kOnModalList)) {
        modalList_.erase(std::remove(modalList_.begin(), modalList_.end(), window), modalList_.end());
        // An emptied list gets a null entry, so front() stays valid and topModal_ becomes null;
        // walks over the list test for null for this reason.
        if (modalList_.empty()) modalList_.push_back(nullptr);
        topModal_ = modalList_.front();
    }
    if (captureWindow_ == window) captureWindow_ = nullptr;
    forgetOuterCapture(window);
    if (dragWindow_ == window) dragWindow_ = nullptr;
    if (tooltipWindow_ == window) tooltipWindow_ = nullptr;
}

void WWindowManager::runModal(WWindow* window, bool runLoop) {
    if (window == nullptr) return;
    window->modalRunning() = true;
    // Set before keepModalOnTop, which finds the window by kInModalLoop. A modeless window loses
    // that flag again at the end and stays on the list with kOnModalList alone.
    window->setState(kInModalLoop | kOnModalList, true);
    modalList_.insert(modalList_.begin(), window);
    topModal_ = window;
    // A window opened modeless runs no loop and asks nothing: it keeps its place.
    if (runLoop) keepModalOnTop();
    if (runLoop && application_ != nullptr) application_->loop(window->modalRunning());
    // The loop may have ended because the window was closed; it still exists here, since a window
    // in its modal loop is not flushed.
    window->setState(kInModalLoop, false);
}

void WWindowManager::keepModalOnTop() {
    WWindow* modal = nullptr;
    // Windows enter the list at the front, so the first one in a loop is the innermost.
    for (WWindow* window : modalList_) {
        if (window != nullptr && window->hasState(kInModalLoop)) {
            modal = window;
            break;
        }
    }
    if (modal == nullptr) return;
    WWindow* branch = branchOf(modal);
    if (branch == nullptr || branch == lastChild_) return;
    // Restacked in place: the branch keeps its focus and hover, only its drawing order changes.
    unlink(branch);
    link(branch, false);
    branch->invalidate();
}

// Answers the direct child of the root that holds the window, or the window itself if it is that
// child. Null when the window is not in the root's tree, and for the root itself.
WWindow* WWindowManager::branchOf(WWindow* window) const {
    WWindow* branch = window;
    while (branch != nullptr && branch->parent_ != this) branch = branch->parent_;
    return branch;
}

WWindow* WWindowManager::standingBox() const {
    for (WWindow* window : modalList_) {
        // A box whose loop was told to stop counts as gone, even before the loop has returned. The
        // first window that passes decides alone: a screen run over an older dialog gives null.
        if (window == nullptr || !window->hasState(kInModalLoop) || !window->modalRunning()) continue;
        // A screen run modally covers the root or is laid out for the
        // smallest mode (centred in a larger one): windows opened over it
        // (an editor beside the front end, the profiler) stand above it.
        return controls::isScreen(*window) ? nullptr : window;
    }
    return nullptr;
}

void WWindowManager::addChild(WWindow* child, bool atBottom) {
    WWindow::addChild(child, atBottom);
    if (atBottom || child == nullptr || child == tooltipWindow_ || child == dragWindow_) return;
    // Something opened over a standing question goes below it: the box's branch is lifted again on
    // top of the new child.
    WWindow* box = standingBox();
    WWindow* branch = box != nullptr ? branchOf(box) : nullptr;
    // What the box opens itself (a drop list over the screen) lies over it.
    if (branch == nullptr || branch == child || busyWithin(*box)) return;
    unlink(branch);
    link(branch, false);
    branch->invalidate();
}

// Brings the window's branch to the top but leaves a standing box above it. With branches A, box,
// B, raising A gives box, B, A and then B, A, box.
void WWindowManager::raiseBranchOf(WWindow* window) {
    WWindow* branch = branchOf(window);
    if (branch == nullptr) return;
    if (branch != lastChild_) {
        unlink(branch);
        link(branch, false);
        branch->invalidate();
    }
    if (WWindow* box = standingBox()) {
        WWindow* boxBranch = branchOf(box);
        if (boxBranch != nullptr && boxBranch != lastChild_) {
            unlink(boxBranch);
            link(boxBranch, false);
            boxBranch->invalidate();
        }
    }
}

// ---- Capture, drag, tool tip and cursor -------------------------------------------------

WWindow* WWindowManager::setMouseCapture(WWindow* window) {
    WWindow* old = captureWindow_;
    WWindow* next = window;
    // A window inside the holder borrows the capture (a scroll bar dragged in
    // a drop-down panel); when it lets go, the holder takes it back.
    if (window != nullptr && old != nullptr && window != old && window->isDescendantOf(old)) {
        outerCaptures_.push_back(old);
    } else if (window == nullptr && !outerCaptures_.empty()) {
        next = outerCaptures_.back();
        outerCaptures_.pop_back();
    } else if (window != old) {
        outerCaptures_.clear();
    }
    // Changed before the callbacks, so a window that asks about the capture in them sees the new
    // holder.
    captureWindow_ = next;
    if (old != nullptr) old->endCapture();
    if (next != nullptr) next->beginCapture();
    return old;
}

void WWindowManager::forgetOuterCapture(WWindow* window) {
    outerCaptures_.erase(std::remove(outerCaptures_.begin(), outerCaptures_.end(), window), outerCaptures_.end());
}

void WWindowManager::setDragWindow(WWindow* window, const Point& offset) {
    WWindow* old = dragWindow_;
    // Cleared before tryClose, so nothing that runs during the close still finds the old window
    // being dragged.
    dragWindow_ = nullptr;
    if (old != nullptr) old->tryClose(16);
    // Set before addChild, which recognises the drag window by it and leaves it above a standing
    // box.
    dragWindow_ = window;
    dragOffset_ = offset;
    if (window != nullptr) {
        addChild(window, false);
        // Without this the hover would find the dragged window itself and not what lies beneath
        // it.
        window->setAttribute(kMouseTransparent, true);
    }
}

// The manager owns the tip and deletes the former one, unless the same window is passed again.
void WWindowManager::setTooltipWindow(WWindow* window) {
    WWindow* old = tooltipWindow_;
    tooltipWindow_ = nullptr;
    if (old != nullptr && old != window) delete old;
    tooltipWindow_ = window;
    // Unlinked because tick takes a parent to mean that the tip is already up.
    if (window != nullptr && window->parent() != nullptr) window->parent()->removeChild(window);
}

void WWindowManager::showCursor(bool visible) {
    cursorVisible_ = visible;
    if (display_) display_->setCursor(visible ? defaultCursor_.get() : nullptr);
}

void WWindowManager::setCursorMode(const String& mode) {
    if (mode.compare(cursorMode_) == 0) return;
    cursorMode_ = mode;
    if (mode.compare(String("software")) == 0) {
        hardwareCursor_ = false;
        threadedCursor_ = false;
    } else if (mode.compare(String("hardware")) == 0) {
        hardwareCursor_ = true;
        threadedCursor_ = false;
    } else if (mode.compare(String("threaded")) == 0) {
        hardwareCursor_ = true;
        threadedCursor_ = true;
    }
    // Without a display that has a cursor of its own, each mode falls back to the painted cursor.
    // An unknown mode name changes no flag before this check.
    if (!display_ || !display_->hasOwnCursor()) {
        hardwareCursor_ = false;
        threadedCursor_ = false;
    }
    invalidateSoftwareCursor();
    if (display_) {
        display_->setCursorThreaded(threadedCursor_);
        // In software mode the display gets no cursor, since drawSoftwareCursor paints it into the
        // frame.
        display_->setCursor(hardwareCursor_ ? activeCursor_.get() : nullptr);
    }
}

void WWindowManager::setDefaultCursor(Cursor* cursor) {
    defaultCursor_ = Ref<Cursor>::share(cursor);
    if (usingDefaultCursor_) {
        // Invalidated before and after the change: the two pictures may differ in size or hot
        // spot, and the old one must be painted over too.
        invalidateSoftwareCursor();
        activeCursor_ = Ref<Cursor>::share(cursor);
        if (display_) display_->setCursor(cursor);
        invalidateSoftwareCursor();
    }
}

// The hot spot lies on the mouse position: mouse (100, 80), hot spot (4, 2) and a 32 by 32 image
// give (96, 78, 128, 110). Without an image the rectangle is empty.
Rect WWindowManager::cursorRect() const {
    if (!activeCursor_ || activeCursor_->image() == nullptr) return Rect(-1, -1, -1, -1);
    const Point hot = activeCursor_->hotSpot();
    const std::int32_t left = mousePosition_.x - hot.x;
    const std::int32_t top = mousePosition_.y - hot.y;
    return Rect(left, top, left + activeCursor_->image()->width(), top + activeCursor_->image()->height());
}

void WWindowManager::invalidateSoftwareCursor() {
    if (cursorVisible_ && !hardwareCursor_ && activeCursor_) invalidateRect(cursorRect());
}

// True means the request was stored, not that it shows: a busy cursor hides it until
// setBusyCursor(nullptr). A null cursor goes back to the default.
bool WWindowManager::requestCursor(WWindow* requester, Cursor* cursor, bool hoverOnly) {
    if (hoverOnly && requester != hoverChild()) return false;
    // Held, not borrowed: the window that asked for the cursor may go first.
    requestedCursor_ = Ref<Cursor>::share(cursor);
    showCursorInForce();
    return true;
}

void WWindowManager::setBusyCursor(Cursor* cursor) {
    busyCursor_ = Ref<Cursor>::share(cursor);
    showCursorInForce();
}

void WWindowManager::showCursorInForce() {
    invalidateSoftwareCursor();
    activeCursor_.reset();
    // Order of precedence: busy, then requested, then default. With none of them activeCursor_
    // stays null and no cursor is painted.
    Cursor* shown = busyCursor_ ? busyCursor_.get() : requestedCursor_.get();
    if (shown != nullptr) {
        activeCursor_ = Ref<Cursor>::share(shown);
        if (display_) display_->setCursor(shown);
        usingDefaultCursor_ = false;
    } else if (defaultCursor_) {
        activeCursor_ = defaultCursor_;
        usingDefaultCursor_ = true;
        if (display_) display_->setCursor(activeCursor_.get());
    }
    invalidateSoftwareCursor();
}

// ---- Input ---------------------------------------------------------------------------------

void WWindowManager::record(InputRecord::Kind kind, std::uint8_t key, std::uint8_t character, std::uint16_t modifiers,
                            Point at, std::int32_t wheel) {
    if (!recordingInput) return;
    InputRecord r;
    r.kind = kind;
    r.key = key;
    r.character = character;
    r.modifiers = modifiers;
    r.x = at.x;
    r.y = at.y;
    r.wheel = wheel;
    // Stamped with the frame time, so all input within one frame carries the same time.
    r.time = frameTimeMs;
    inputRecords.push_back(r);
}

Point WWindowManager::screenPoint(std::int32_t x, std::int32_t y) const {
    return Point(onScreen(x, width()), onScreen(y, height()));
}

// Rewrites the point into the holder's coordinates: a holder at (200, 100) gets (210, 95) as (10,
// -5). It may lie outside the holder, which lets a drag go on past its edge. Callers pass the same
// variable on by reference, so the window called sees the changed point.
WWindow* WWindowManager::mouseTarget(Point& point) {
    if (captureWindow_ == nullptr) return this;
    const Point origin = captureWindow_->screenOrigin();
    point = Point(point.x - origin.x, point.y - origin.y);
    return captureWindow_;
}

void WWindowManager::evtMousePress(MousePressEvent* event) {
    lastInputTime_ = frameTimeMs;
    // Comes before the dispatch, so handlers that read the key table find the button already held.
    setKeyDown(event->button, 1);
    // The raw position is recorded; the replay goes through this handler again and clamps it
    // there.
    record(InputRecord::kMousePress, event->button, 0, event->modifiers, Point(event->x, event->y), 0);
    Point at = screenPoint(event->x, event->y);
    mouseTarget(at)->mousePress(at, event->button, event->modifiers);
}

// Sends a press without a record, a key table change or a new input time. The point is not clamped
// here.
void WWindowManager::routeMousePress(Point screenPoint, std::uint8_t button, std::uint16_t modifiers) {
    mouseTarget(screenPoint)->mousePress(screenPoint, button, modifiers);
}

void WWindowManager::evtMouseRelease(MouseReleaseEvent* event) {
    lastInputTime_ = frameTimeMs;
    setKeyDown(event->button, 0);
    record(InputRecord::kMouseRelease, event->button, 0, event->modifiers, Point(event->x, event->y), 0);
    Point at = screenPoint(event->x, event->y);
    mouseTarget(at)->mouseRelease(at, event->button, event->modifiers);
}

void WWindowManager::evtMouseDouble(MouseDoubleEvent* event) {
    lastInputTime_ = frameTimeMs;
    record(InputRecord::kMouseDouble, event->button, 0, event->modifiers, Point(event->x, event->y), 0);
    Point at = screenPoint(event->x, event->y);
    mouseTarget(at)->mouseDouble(at, event->button, event->modifiers);
}

void WWindowManager::evtMouseWheel(MouseWheelEvent* event) {
    lastInputTime_ = frameTimeMs;
    // The record keeps whole notches while windows get the exact delta, so a scroll of 0.4 is
    // replayed as 0.
    record(InputRecord::kMouseWheel, 0, 0, event->modifiers, Point(event->x, event->y), truncateWheel(event->delta));
    Point at = screenPoint(event->x, event->y);
    mouseTarget(at)->mouseWheel(at, event->delta, event->modifiers);
}

void WWindowManager::evtMouseMove(MouseMoveEvent* event) {
    lastInputTime_ = frameTimeMs;
    // Marks the cursor's old place before mousePosition_ changes; the call at the end marks the
    // new place, with whatever cursor the handlers have chosen by then.
    invalidateSoftwareCursor();
    const Point position = screenPoint(event->x, event->y);
    if (display_) display_->setCursorPosition(position);
    mousePosition_ = position;
    mousePositionKnown_ = true;
    record(InputRecord::kMouseMove, 0, 0, event->modifiers, position, 0);
    Point at = position;
    mouseTarget(at)->mouseMove(at, event->modifiers);
    invalidateSoftwareCursor();
}

// The innermost listed window with kModalFlag. It need not be in a running loop, so deliverKey
// checks modalRunning before it answers or cancels it.
WWindow* WWindowManager::runningDialog() const {
    for (WWindow* window : modalList_) {
        if (window != nullptr && window->hasWindowFlag(kModalFlag)) return window;
    }
    return nullptr;
}

// Offers the key in turn to the capture holder, the windows above the dialog and the dialog, or to
// the whole tree when there is no dialog. Return, Tab and Escape get their default meaning only if
// none of them took the key. Answers whether it was used.
bool WWindowManager::deliverKey(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers, bool press) {
    const auto send = [&](WWindow* target) {
        return press ? target->keyPress(key, character, modifiers) : target->keyRelease(key, character, modifiers);
    };
    // A key the capture holder leaves (an edit box's Escape or Ctrl+S) is the
    // dialog's or the screen's, as if nothing held the mouse.
    if (captureWindow_ != nullptr && send(captureWindow_)) return true;
    WWindow* dialog = runningDialog();
    if (dialog == nullptr) {
        if (send(this)) return true;
    } else {
        // While a dialog runs, its keys stay in it: a screen beneath would act
        // on a key the dialog left unused, unseen by the person typing into
        // it. Windows opened on the root above the dialog's branch (an editor
        // beside the running front end, the profiler) stand over it and are
        // asked first, topmost first.
        WWindow* branch = dialog;
        while (branch->parent_ != nullptr && branch->parent_ != this) branch = branch->parent_;
        // Listed before any key is sent, because a handler may restack or close windows, and a
        // walk along the live links could then go astray.
        std::vector<WWindow*> above;
        for (WWindow* child = branch->parent_ == this ? lastChild_ : nullptr; child != branch;
             child = child->previous_) {
            if (child->isVisible()) above.push_back(child);
        }
        for (WWindow* window : above) {
            if (send(window)) return true;
        }
        if (send(dialog)) return true;
    }
    if (press && dialog != nullptr && dialog->modalRunning() && (key == kEnterKey || key == kKeypadEnterKey)) {
        // Return that no field took answers a box of several fields as its default button.
        if (controls::pressDefaultButton(*dialog)) return true;
    }
    if (press && dialog != nullptr && dialog->modalRunning() && key == kTabKey && !controls::isScreen(*dialog)) {
        // Tab with no field being typed into starts at the box's first field.
        const std::vector<WWindow*> fields = controls::fieldsOf(*dialog);
        if (fields.size() > 1) {
            // The cast relies on fieldsOf answering edit boxes only. A box with a single field
            // leaves Tab unused.
            static_cast<WEditBox*>(fields.front())->startEditing();
            return true;
        }
    }
    // Key releases end here: the defaults belong to the press, so a key held and let go acts once.
    if (!press || key != kEscapeKey) return false;
    // Escape that no window takes cancels the innermost running dialog, as its Cancel does.
    if (dialog != nullptr && dialog->hasState(kInModalLoop) && dialog->modalRunning()) {
        // canClose may still refuse; the key counts as used either way.
        dialog->tryClose(16);
        return true;
    }
    return false;
}

void WWindowManager::evtKeyPress(KeyPressEvent* event) {
    lastInputTime_ = frameTimeMs;
    // The answer is ignored, so the debug keys below work even when a window took the key.
    deliverKey(event->key, event->character, event->modifiers, true);
    // Recorded after delivery, unlike the other input: if a handler of this key switches
    // recordingInput, the new setting already applies to the key itself.
    record(InputRecord::kKeyPress, event->key, event->character, event->modifiers, Point(), 0);
    if ((event->modifiers & kDebugKeyModifiers) != kDebugKeyModifiers) return;
    if (event->key == kKeyR) {
        showRepaintCounts = !showRepaintCounts;
        // Passed on to the map's drawing options, so both repaint displays switch together.
        MapDrawOptions::current().repaintDebug = showRepaintCounts;
        invalidate();
    } else if (event->key == kKeyB) {
        showWindowOutlines = !showWindowOutlines;
        invalidate();
    } else if (event->key == kKeyP) {
        // Over a question the profiler would hide it: it waits for the answer.
        if (standingBox() != nullptr)
            profilerWaiting_ = true;
        else
            new WProfile(root());
    }
}

void WWindowManager::evtKeyRelease(KeyReleaseEvent* event) {
    lastInputTime_ = frameTimeMs;
    record(InputRecord::kKeyRelease, event->key, event->character, event->modifiers, Point(), 0);
    deliverKey(event->key, event->character, event->modifiers, false);
}

void WWindowManager::evtDisplayChange(DisplayChangeEvent* event) {
    if (event->display != display_.get() || !display_) return;
    // The collected areas belong to the old screen. They are dropped before the resize, and the
    // whole root is invalidated after it.
    dirtyRegion_.clear();
    drawnRegion_.clear();
    blittedRegion_.clear();
    if (Image* screen = display_->getScreenImage()) setSize(Point(screen->width(), screen->height()));
    invalidate();
}

void WWindowManager::evtDisplayClose(DisplayCloseEvent* event) {
    if (event->display != display_.get() || !display_) return;
    // Ends the program without asking the windows. Otherwise the request acts as Cancel on the top
    // modal window, which may refuse it, and does nothing when there is none.
    if (event->endProgram && application_ != nullptr) {
        application_->quit();
        return;
    }
    if (topModal_ != nullptr) topModal_->tryClose(16);
}

// Sends the records through the same handlers as live input, one after another in a single call;
// their recorded times are not waited for. Do not pass inputRecords itself while recordingInput is
// on: the handlers would append to the vector being walked.
void WWindowManager::replayInput(const std::vector<InputRecord>& records) {
    for (const InputRecord& r : records) {
        switch (r.kind) {
            case InputRecord::kKeyPress: {
                // The event takes the character before the key, the reverse of the order in
                // record.
                KeyPressEvent e(0, r.character, r.key, r.modifiers);
                evtKeyPress(&e);
                break;
            }
            case InputRecord::kKeyRelease: {
                KeyReleaseEvent e(0, r.character, r.key, r.modifiers);
                evtKeyRelease(&e);
                break;
            }
            case InputRecord::kMousePress: {
                // For mouse records the key field holds the button.
                MousePressEvent e(r.x, r.y, r.key, r.modifiers, 0);
                evtMousePress(&e);
                break;
            }
            case InputRecord::kMouseRelease: {
                MouseReleaseEvent e(r.x, r.y, r.key, r.modifiers, 0);
                evtMouseRelease(&e);
                break;
            }
            case InputRecord::kMouseMove: {
                MouseMoveEvent e(r.x, r.y, r.modifiers, 0);
                evtMouseMove(&e);
                break;
            }
            case InputRecord::kMouseDouble: {
                MouseDoubleEvent e(r.x, r.y, r.key, r.modifiers, 0);
                evtMouseDouble(&e);
                break;
            }
            case InputRecord::kMouseWheel: {
                MouseWheelEvent e(r.x, r.y, static_cast<float>(r.wheel), r.modifiers, 0);
                evtMouseWheel(&e);
                break;
            }
            default:
                break;  // a kind this build does not know
        }
    }
}
