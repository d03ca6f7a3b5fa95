/*
 * Implements a tree of windows in which each parent keeps its children in a doubly linked list,
 * bottom window first: painting walks it forwards, hit testing backwards. Rectangles are relative
 * to the parent, so points are shifted on the way down and dirty areas on the way up to the window
 * manager. Mouse events descend through hoverChild_ and keys go to focusChild_ first; a window's
 * own handler runs when no child took the event. Handlers may remove windows while a walk or
 * dispatch is running, which the list cursors and busy counts allow for. Closing detaches a window
 * and leaves its deletion to the manager, if there is one.
 */
#include "engine/gui/WWindow.h"

#include <algorithm>

#include "engine/display/Cursor.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"

namespace {

/// Counts a window as busy for a scope, so it is not deleted under its own feet.
class BusyScope {
public:
    explicit BusyScope(std::int32_t& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    // Refers to the window's own counter, so nested scopes add up and the count returns to its old
    // value only when the outermost scope ends. The window has to outlive the scope.
    std::int32_t& busy_;
};

// Mostly used to turn a point in parent coordinates into child coordinates: (50, 40) seen from a
// child at (30, 10) is (20, 30).
Point minus(const Point& a, const Point& b) { return Point(a.x - b.x, a.y - b.y); }

Rect moved(const Rect& r, const Point& d) { return Rect(r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y); }

}  // namespace

// ---- Construction ----------------------------------------------------------------

WWindow::WWindow(WWindow* parent) : WWindow(parent, Rect()) {}

WWindow::WWindow(WWindow* parent, const Rect& rect) : rect_(rect) {
    // rect_ is already set here, because addChild invalidates the new child and needs its real
    // place and size. The window joins on top of its siblings.
    if (parent != nullptr) parent->addChild(this, false);
}

WWindow::~WWindow() {
    // The manager and the parent drop their pointers before anything else is torn down. The test
    // against this keeps a window that is its own manager from calling itself here.
    if (windowManager_ != nullptr && windowManager_ != this) windowManager_->forgetWindow(this);
    if (parent_ != nullptr) parent_->forgetDyingChild(this);
    cursor_.reset();
    // The children go first to last; each forgets its parent first so that
    // it does not call back into this half-destroyed window.
    while (firstChild_ != nullptr) {
        WWindow* child = firstChild_;
        // unlink moves firstChild_ on, which ends the loop, and clears the child's parent_, so the
        // child's destructor skips forgetDyingChild.
        unlink(child);
        delete child;
    }
}

// Calls f on the children from bottom to top until one call returns true, and returns whether that
// happened. f may remove or delete children: with A, B and C, if f removes B while visiting A,
// unlink moves the cursor from B to C. A child appended during the walk is visited too, unless the
// walk was already at its last child.
template <typename F>
bool WWindow::forEachChild(F&& f) {
    ChildCursor cursor{firstChild_, cursors_};
    cursors_ = &cursor;
    // The cursor lives in this frame: a callback that throws must not leave
    // the window pointing at it.
    struct Unhook {
        WWindow* window;
        ChildCursor* outer;
        // Nested walks over the same window form a stack through outer, and this pops the
        // innermost. It writes to the window, so f must not destroy the window being walked.
        ~Unhook() { window->cursors_ = outer; }
    } unhook{this, cursor.outer};
    while (cursor.next != nullptr) {
        WWindow* child = cursor.next;
        // Read before the call, because f may unlink or delete this child and its next_ would then
        // be lost.
        cursor.next = child->next_;
        if (f(child)) return true;
    }
    return false;
}

// Overwrites the child's list pointers without looking at them, so the child must already be out
// of any other list. The bottom is the head of the list: painted first, hit last.
void WWindow::link(WWindow* child, bool atBottom) {
    child->parent_ = this;
    if (atBottom) {
        child->previous_ = nullptr;
        child->next_ = firstChild_;
        if (firstChild_ != nullptr) firstChild_->previous_ = child;
        firstChild_ = child;
        if (lastChild_ == nullptr) lastChild_ = child;
    } else {
        child->next_ = nullptr;
        child->previous_ = lastChild_;
        if (lastChild_ != nullptr) lastChild_->next_ = child;
        lastChild_ = child;
        if (firstChild_ == nullptr) firstChild_ = child;
    }
}

void WWindow::unlink(WWindow* child) {
    // Every walk in progress that was about to visit this child steps past it. This must come
    // before next_ is cleared below, or those walks would end early.
    for (ChildCursor* cursor = cursors_; cursor != nullptr; cursor = cursor->outer) {
        if (cursor->next == child) cursor->next = child->next_;
    }
    if (child->previous_ != nullptr) child->previous_->next_ = child->next_;
    if (child->next_ != nullptr) child->next_->previous_ = child->previous_;
    // For an only child both ends become null, which is the empty list that link expects.
    if (firstChild_ == child) firstChild_ = child->next_;
    if (lastChild_ == child) lastChild_ = child->previous_;
    child->parent_ = nullptr;
    child->previous_ = nullptr;
    child->next_ = nullptr;
}

// Called from the child's destructor, when its derived part is already gone. So it only clears
// pointers, and unlike removeChild does not run the child's leaveFocus or leaveHover.
void WWindow::forgetDyingChild(WWindow* child) {
    if (focusChild_ == child) focusChild_ = nullptr;
    const bool wasHovered = hoverChild_ == child;
    if (wasHovered) hoverChild_ = nullptr;
    const Rect area = child->rect_;
    if (child->parent_ == this) unlink(child);
    invalidateRect(area);
    // The child's cursor must not outlive it under a pointer that stays still
    // (a progress window deleted after a save left the wait cursor up).
    if (!wasHovered) return;
    if (parent_ == nullptr) {
        requestCursor(nullptr, nullptr, false);  // the root: back to the default
    } else if (hasState(kHovered)) {
        // First this window's own cursor replaces the child's, then updateHover lets a sibling
        // that lay beneath the child take the hover and ask for its own.
        parent_->requestCursor(this, cursor_.get(), false);
        updateHover();
    }
}

// ---- Tree ----------------------------------------------------------------------------

void WWindow::addChild(WWindow* child, bool atBottom) {
    if (child == nullptr || child == this) return;
    // The child leaves its old list first, since link would overwrite its pointers and break that
    // list. This also holds when it is already a child of this window: it is then linked anew at
    // the chosen end.
    if (child->parent_ != nullptr) child->parent_->removeChild(child);
    link(child, atBottom);
    child->parentChanged();
    // Style and font are handed to this child alone, after its parentChanged has run; the windows
    // below it keep what they had.
    child->style_ = style_;
    child->font_ = font_;
    if (hasState(kHovered)) updateHover();
}

// Detaches the child without deleting it; whoever called this decides what becomes of it.
void WWindow::removeChild(WWindow* child) {
    if (child == nullptr) return;
    if (focusChild_ == child) {
        // Cleared before the call, so handlers run by leaveFocus no longer find the child recorded
        // as the focus.
        focusChild_ = nullptr;
        child->leaveFocus();
    }
    // The hover leaves while the child is still linked, so its cursor request
    // reaches the window manager before the child can go.
    if (hoverChild_ == child) {
        hoverChild_ = nullptr;
        child->leaveHover();
    }
    if (child->parent_ == this) unlink(child);
    invalidateRect(child->rect_);
    child->parentChanged();
    if (hasState(kHovered)) updateHover();
}

WWindow* WWindow::getRoot() { return parent_ != nullptr ? parent_->getRoot() : this; }

void WWindow::parentChanged() {
    // A window without a parent keeps its last manager, which close relies on: it detaches the
    // window and then still hands it to the manager. The value is set before the walk because the
    // children copy it from here.
    if (parent_ != nullptr) windowManager_ = parent_->windowManager_;
    forEachChild([](WWindow* child) {
        child->parentChanged();
        return false;
    });
    // A detached window gets (-1, -1), which the default contains rejects for any size.
    mousePos_ = parent_ != nullptr ? minus(parent_->mousePos_, topLeft()) : Point(-1, -1);
    invalidate();
    if (hasState(kHovered)) updateHover();
    onParentChanged();
}

// Searches from the top down, so where siblings overlap the uppermost wins. A child whose contains
// returns false, such as a WText label, is passed over and the one beneath is found.
WWindow* WWindow::childAt(const Point& point) const {
    for (WWindow* child = lastChild_; child != nullptr; child = child->previous_) {
        if (child->isVisible() && child->contains(minus(point, child->topLeft()))) return child;
    }
    return nullptr;
}

// Descends one level at a time, shifting the point into each child's coordinates. Returns this
// window itself when no child contains the point.
WWindow* WWindow::deepestChildAt(const Point& point) {
    WWindow* window = this;
    Point p = point;
    while (WWindow* child = window->childAt(p)) {
        p = minus(p, child->topLeft());
        window = child;
    }
    return window;
}

// Looks at direct children only. When several share an id, the one lowest in the stacking order is
// returned.
WWindow* WWindow::findChild(std::int32_t wanted) const {
    for (WWindow* child = firstChild_; child != nullptr; child = child->next_) {
        if (child->id == wanted) return child;
    }
    return nullptr;
}

// A window does not count as its own descendant: the search starts at the parent.
bool WWindow::isDescendantOf(const WWindow* w) const {
    for (const WWindow* a = parent_; a != nullptr; a = a->parent_) {
        if (a == w) return true;
    }
    return false;
}

bool WWindow::hasDescendant(const WWindow* w) const {
    for (const WWindow* child = firstChild_; child != nullptr; child = child->next_) {
        if (child == w || child->hasDescendant(w)) return true;
    }
    return false;
}

// Adds up the offsets on the way to the root but leaves out the root's own position. A window at
// (5, 5) in a child of the root at (30, 10) gives (35, 15); a window without a parent gives (0,
// 0).
Point WWindow::screenOrigin() const {
    Point origin;
    for (const WWindow* w = this; w->parent_ != nullptr; w = w->parent_) {
        origin.x += w->rect_.left;
        origin.y += w->rect_.top;
    }
    return origin;
}

// Covers the whole subtree, because deleting a window deletes its children as well: one busy
// descendant keeps its ancestors in use.
bool WWindow::isInUse() const {
    if (busy_ > 0 || hasState(kInModalLoop)) return true;
    for (const WWindow* child = firstChild_; child != nullptr; child = child->next_) {
        if (child->isInUse()) return true;
    }
    return false;
}

// ---- Geometry ------------------------------------------------------------------------

void WWindow::moveBy(const Point& delta) {
    const Rect old = rect_;
    rect_ = moved(rect_, delta);
    // Marks the new place, since rect_ has already changed; the parent then repaints what the old
    // place uncovers. The children need no change of their own, as their rectangles are relative
    // to this window.
    invalidate();
    if (parent_ != nullptr) {
        parent_->repaintChildArea(this, old);
        parent_->onChildMoved(delta);
    }
    onMoved(delta);
    forEachChild([&](WWindow* child) {
        child->onParentMoved(delta);
        return false;
    });
}

void WWindow::moveTo(const Point& point) {
    if (point == topLeft()) return;
    moveBy(minus(point, topLeft()));
}

// The order matters to handlers: the new size is in place before onResized, layout runs next, and
// the children hear of the change only after layout has had its chance to place them.
void WWindow::setSize(const Point& size) {
    const Rect old = rect_;
    rect_.right = rect_.left + size.x;
    rect_.bottom = rect_.top + size.y;
    invalidate();
    if (parent_ != nullptr) {
        parent_->repaintChildArea(this, old);
        parent_->onChildResized(size);
    }
    onResized(size);
    layout();
    forEachChild([&](WWindow* child) {
        child->onParentSizeChanged(size);
        child->onParentResized(size);
        return false;
    });
}

// moveTo does nothing for an unchanged position, but setSize has no such test, so even setting the
// same rectangle runs layout and the resize handlers again.
void WWindow::setRect(const Rect& rect) {
    moveTo(Point(rect.left, rect.top));
    setSize(Point(rect.right - rect.left, rect.bottom - rect.top));
}

// Repaints what a moved or resized child has uncovered: its old area, clipped to this window, less
// its new area. A child going from x 0..10 to x 4..14 leaves the strip 0..4. Siblings below the
// child get their share in their own coordinates.
void WWindow::repaintChildArea(WWindow* child, const Rect& oldRect) {
    Region region;
    if (!oldRect.isEmpty()) region.addRect(oldRect);
    region.intersectRect(Rect(0, 0, width(), height()));
    region.subtractRect(child->rect_);
    for (WWindow* below = firstChild_; below != nullptr && below != child; below = below->next_) {
        if (below->rect_.isEmpty() || !region.intersectsRect(below->rect_)) continue;
        const Point shift(-below->rect_.left, -below->rect_.top);
        for (const Rect& r : region) below->invalidateRect(moved(r, shift));
    }
    invalidateRegion(region);
}

void WWindow::centreInParent() {
    if (parent_ == nullptr) return;
    // The halves are whole numbers: a window 41 wide in a parent 100 wide goes to x = 29. One
    // larger than the parent gets a negative position and overhangs on both sides.
    moveTo(Point((parent_->width() - width()) / 2, (parent_->height() - height()) / 2));
}

// Writes rect_ directly, so it neither repaints nor runs the move handlers. The clamp to 0 comes
// last, so a window too large for its parent keeps its top left corner in view: 120 wide in 100,
// the left edge first becomes -20 and then 0.
void WWindow::keepInsideParent() {
    if (parent_ == nullptr) return;
    const std::int32_t w = width();
    const std::int32_t h = height();
    if (rect_.right > parent_->width()) rect_.left = parent_->width() - w;
    if (rect_.bottom > parent_->height()) rect_.top = parent_->height() - h;
    rect_.left = std::max(rect_.left, 0);
    rect_.top = std::max(rect_.top, 0);
    rect_.right = rect_.left + w;
    rect_.bottom = rect_.top + h;
}

void WWindow::moveInsideRoot() {
    WWindow* root = getRoot();
    if (root == this) return;
    const Point origin = screenOrigin();
    const Point rootOrigin = root->screenOrigin();
    // Gives the move along one axis, with the near edge winning. With a limit of 100, a size of 50
    // at 80 moves by -30. A size of 120 at 10 would also get -30, which puts it at -20, so the
    // second test makes it -10 and it starts at 0.
    const auto shift = [](std::int32_t start, std::int32_t size, std::int32_t first, std::int32_t limit) {
        std::int32_t delta = 0;
        if (start + size > first + limit) delta = first + limit - (start + size);
        if (start + delta < first) delta = first - start;
        return delta;
    };
    const Point delta(shift(origin.x, width(), rootOrigin.x, root->width()),
                      shift(origin.y, height(), rootOrigin.y, root->height()));
    if (delta.x != 0 || delta.y != 0) moveBy(delta);
}

void WWindow::bringToFront() {
    if (parent_ == nullptr) return;
    WWindow* parent = parent_;
    // removeChild clears parent_, hence the copy above. Being removed and added again also ends
    // the window's focus and hover, runs parentChanged twice and gives it the parent's style and
    // font anew.
    parent->removeChild(this);
    parent->addChild(this, false);
}

void WWindow::sendToBack() {
    if (parent_ == nullptr) return;
    WWindow* parent = parent_;
    parent->removeChild(this);
    parent->addChild(this, true);
}

void WWindow::setText(const String& text) {
    if (text_.compare(text) == 0) return;
    text_ = text;
    // No repaint is requested here; a window that shows its text does that in onTextChanged, as
    // WText does.
    onTextChanged();
}

void WWindow::setColor(const ColorVector& color) {
    if (color_ == color) return;
    color_ = color;
    invalidate();
}

// Fills rows from left to right, each as high as its tallest child. In a width of 100, children 40
// wide go to x = 0 and 40, and the third, which would end at 120, starts the next row. Hidden
// children take up room too.
void WWindow::arrangeChildrenInRows() {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t rowHeight = 0;
    forEachChild([&](WWindow* child) {
        if (x + child->width() > width()) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        child->moveBy(Point(x - child->rect_.left, y - child->rect_.top));
        rowHeight = std::max(rowHeight, child->height());
        x += child->width();
        return false;
    });
}

void WWindow::arrangeChildrenInColumns() {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t columnWidth = 0;
    forEachChild([&](WWindow* child) {
        // A column ends before a child that would reach the foot: in a height of 100, a child 50
        // high at y = 50 goes to the next column.
        if (y + child->height() >= height()) {
            x += columnWidth;
            y = 0;
            columnWidth = 0;
        }
        child->moveBy(Point(x - child->rect_.left, y - child->rect_.top));
        columnWidth = std::max(columnWidth, child->width());
        y += child->height();
        return false;
    });
}

// Moves only the right and bottom edges. The extents start at 0, so a window without children
// shrinks to nothing, and hidden children count.
void WWindow::fitToChildren() {
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    for (WWindow* child = firstChild_; child != nullptr; child = child->next_) {
        right = std::max(right, child->rect_.right);
        bottom = std::max(bottom, child->rect_.bottom);
    }
    setSize(Point(right, bottom));
}

// ---- Visibility, invalidation and painting ---------------------------------------------

bool WWindow::contains(const Point& point) const {
    // The right and bottom edges lie outside: a window 100 wide holds x from 0 to 99, so
    // neighbours that touch never both claim a point.
    return isVisible() && point.x >= 0 && point.x < width() && point.y >= 0 && point.y < height();
}

void WWindow::setVisible(bool visible) {
    if (isVisible() == visible) return;
    // The visible bit is set for the length of the invalidate call, since hidden windows are
    // ignored there. Without it, showing a window would not paint it; the real value follows.
    windowFlags_ |= kVisible;
    invalidate();
    setBits(windowFlags_, kVisible, visible);
    if (visible) {
        onShow();
    } else {
        onHide();
    }
}

void WWindow::invalidateRegion(const Region& region) { invalidateRegionImpl(region); }

void WWindow::invalidateRect(const Rect& rect) {
    Region region;
    region.addRect(rect);
    invalidateRegionImpl(region);
}

void WWindow::invalidate() { invalidateRect(Rect(0, 0, width(), height())); }

void WWindow::invalidateRegionImpl(const Region& region) {
    // Only this window's own visible bit is tested, not those of its ancestors. The area is
    // clipped to this window, then shifted to root coordinates for the manager.
    if (!isVisible() || windowManager_ == nullptr || region.empty()) return;
    Region clipped = region;
    clipped.intersectRect(Rect(0, 0, width(), height()));
    const Point origin = screenOrigin();
    for (const Rect& r : clipped) windowManager_->addDirtyRect(moved(r, origin));
}

void WWindow::draw(DrawContext&) {}

void WWindow::paint(const DrawContext& context) {
    BusyScope busy(busy_);
    // The context arrives with its origin at this window's top left corner. Two clips are derived
    // from it: outer, which the children paint in, and own, the part left for this window's draw.
    std::unique_ptr<DrawContext> outer = context.clone();
    outer->clipRegion().intersectRect(Rect(0, 0, width(), height()));
    if (outer->clipRegion().empty()) return;
    // What opaque windows above this one cover is theirs to paint.
    for (const WWindow* above = next_; above != nullptr; above = above->next_) {
        if (above->isVisible() && !above->isTransparent()) {
            // Siblings share the parent's coordinates, so their rectangles are shifted into this
            // window's: with this window at (30, 10), one at (40, 20) to (60, 50) covers (10, 10)
            // to (30, 40).
            outer->clipRegion().subtractRect(moved(above->rect_, Point(-rect_.left, -rect_.top)));
        }
    }
    if (outer->clipRegion().empty()) return;

    std::unique_ptr<DrawContext> own = outer->clone();
    for (const WWindow* child = firstChild_; child != nullptr; child = child->next_) {
        if (child->isVisible() && !child->isTransparent()) own->clipRegion().subtractRect(child->rect_);
    }
    // A window entirely covered by opaque children skips its own draw, but the children below are
    // still painted.
    if (!own->clipRegion().empty()) {
        draw(*own);
        if (windowManager_ != nullptr && windowManager_->showRepaintCounts) {
            ++repaintCount_;
            drawRepaintCount(*own);
        }
        if (windowManager_ != nullptr && windowManager_->showWindowOutlines) {
            own->rect(Rect(0, 0, width(), height()), Color(127, 127, 127, 255), 0, nullptr);
        }
    }
    forEachChild([&](WWindow* child) {
        // Children get outer, not own, because their areas have been cut out of own. Going from
        // bottom to top lets transparent children blend over what lies beneath them.
        if (child->isVisible()) child->paint(*outer->createOffset(child->topLeft()));
        return false;
    });
}

void WWindow::drawRepaintCount(DrawContext& context) {
    if (style_ == nullptr) return;
    String count;
    count.format("%d", repaintCount_);
    // As wide as the window: a rectangle without width would show nothing.
    style_->drawText(context, style_->font_normal, ColorVector(0.0f, 0.5f, 0.5f), Rect(0, 0, width(), 10), count, 0,
                     false);
}

// Narrows the caller's region, given in this window's coordinates, to what neither children nor
// windows above cover. With includeTransparent, transparent windows count as covering too.
void WWindow::visibleRegion(Region& region, bool includeTransparent) const {
    region.intersectRect(Rect(0, 0, width(), height()));
    for (const WWindow* child = firstChild_; child != nullptr; child = child->next_) {
        if (child->isVisible() && (includeTransparent || !child->isTransparent())) region.subtractRect(child->rect_);
    }
    clipToVisible(region, Point(0, 0), includeTransparent);
}

void WWindow::clipToVisible(Region& region, const Point& origin, bool includeTransparent) const {
    region.intersectRect(Rect(origin.x, origin.y, origin.x + width(), origin.y + height()));
    // origin is this window's corner in the region's coordinates, and shift is the parent's. For a
    // window at (30, 10) that starts with (0, 0), the parent's corner is (-30, -10); siblings are
    // moved by it and the climb goes on with it.
    const Point shift(origin.x - rect_.left, origin.y - rect_.top);
    for (const WWindow* above = next_; above != nullptr; above = above->next_) {
        if (above->isVisible() && (includeTransparent || !above->isTransparent())) {
            region.subtractRect(moved(above->rect_, shift));
        }
    }
    if (parent_ != nullptr) parent_->clipToVisible(region, shift, includeTransparent);
}

// ---- Ticks -----------------------------------------------------------------------------

void WWindow::tickAll() {
    // Parents tick before their children. tickChildren holds a count of its own because it can
    // also be called directly.
    BusyScope busy(busy_);
    tick();
    tickChildren();
}

void WWindow::tickChildren() {
    BusyScope busy(busy_);
    forEachChild([](WWindow* child) {
        child->tickAll();
        return false;
    });
}

void WWindow::activeTickAll() {
    BusyScope busy(busy_);
    activeTick();
    forEachChild([](WWindow* child) {
        child->activeTickAll();
        return false;
    });
}

// ---- Closing and modality ----------------------------------------------------------------

std::int32_t WWindow::execute() {
    if (keepsInsideRoot()) moveInsideRoot();
    invalidate();
    onExecute();
    // onExecute may already have closed the window: there is no loop to run.
    if (hasState(kDeletePending)) return result_;
    setModalFlag();
    if (windowManager_ != nullptr) windowManager_->runModal(this, true);
    // result_ is read after the modal loop, so the window must still exist when runModal returns.
    // Without a manager no loop runs and the current result comes back at once.
    return result_;
}

bool WWindow::openModeless() {
    if (keepsInsideRoot()) moveInsideRoot();
    if (windowManager_ != nullptr) windowManager_->runModal(this, false);
    return true;
}

// The polite way to close: canClose may refuse. close itself does not ask.
void WWindow::tryClose(std::int32_t result) {
    if (canClose()) close(result);
}

void WWindow::close(std::int32_t result) {
    // A window already closed keeps the result it was closed with.
    if (hasState(kDeletePending)) return;
    result_ = result;
    closeTree(this);
    onClose();
    // closeTree may already have detached this window, if it was on the modal list, so parent_ can
    // be null here. windowManager_ survives the removal and is still usable below.
    if (parent_ != nullptr) parent_->removeChild(this);
    if (windowManager_ != nullptr) {
        windowManager_->deleteLater(this);
    } else {
        // Without a manager the window is gone when close returns, so callers must not touch it
        // afterwards.
        delete this;
    }
}

// Clears modalRunning_ through the whole subtree and hands windows on the modal list to the
// manager one by one. They may be detached in mid-walk, as the parent's cursor already points past
// them. w is still used after deleteLater, which therefore must not delete it on the spot.
void WWindow::closeTree(WWindow* w) {
    w->modalRunning_ = false;
    if (w->hasState(kOnModalList) && w->windowManager_ != nullptr) {
        if (w->parent_ != nullptr) w->parent_->removeChild(w);
        w->windowManager_->deleteLater(w);
    }
    w->forEachChild([this](WWindow* child) {
        closeTree(child);
        return false;
    });
}

void WWindow::closeOk(Event*) { tryClose(4); }

void WWindow::closeCancel(Event*) { tryClose(16); }

// ---- Hover, focus, capture and cursor ------------------------------------------------------

void WWindow::postWindowEvent(const EventCallback& callback) {
    if (callback.target() == nullptr || !callback.hasMethod()) return;
    // The event lives on the stack, so a receiver must not keep the pointer once post has
    // returned.
    WindowEvent event(this);
    callback.post(&event);
}

bool WWindow::updateHover() {
    // While this window holds the mouse its hover is frozen, unless captureMouseKeepHover asked
    // for it to go on following the pointer.
    if (hasWindowFlag(kCaptured) && !hasWindowFlag(kKeepHover)) return false;
    WWindow* found = nullptr;
    for (WWindow* child = lastChild_; child != nullptr; child = child->previous_) {
        if (!child->isVisible() || (child->attributes_ & kMouseTransparent) != 0) continue;
        // A child with the modal flag takes the hover wherever the pointer is, which shuts off the
        // siblings beneath it. Those above it are tested first and can still be hit.
        if (child->hasWindowFlag(kModalFlag) || child->contains(minus(mousePos_, child->topLeft()))) {
            found = child;
            break;
        }
    }
    if (found == hoverChild_) return false;
    setHoverChild(found);
    return true;
}

void WWindow::setHoverChild(WWindow* child) {
    WWindow* old = hoverChild_;
    hoverChild_ = child;
    if (old != nullptr) old->leaveHover();
    // The old child's leave may already have moved the hover on.
    if (child != nullptr && hoverChild_ == child) child->enterHover(minus(mousePos_, child->topLeft()));
}

void WWindow::enterHover(const Point& point) {
    mousePos_ = point;
    setState(kHovered, true);
    // Asked for before updateHover, so that the request of a deeper child comes later and replaces
    // this one. That child's enter handlers also run before this window's.
    if (parent_ != nullptr) parent_->requestCursor(this, cursor_.get(), false);
    updateHover();
    postWindowEvent(onMouseEnterCallback);
    onMouseEnter(point);
}

void WWindow::leaveHover() {
    setState(kHovered, false);
    if (parent_ != nullptr) parent_->requestCursor(nullptr, nullptr, false);
    if (hoverChild_ != nullptr) {
        WWindow* child = hoverChild_;
        hoverChild_ = nullptr;
        child->leaveHover();
    }
    postWindowEvent(onMouseLeaveCallback);
    onMouseLeave();
}

void WWindow::setFocusChild(WWindow* child) {
    // Only a direct child or null is accepted; null clears the focus.
    if (child != nullptr && child->parent_ != this) return;
    if (child == focusChild_) return;
    WWindow* old = focusChild_;
    focusChild_ = child;
    if (old != nullptr) old->leaveFocus();
    if (child != nullptr) child->enterFocus();
}

// Changes one level only: the parent's record of its focus child. mousePress calls it in each
// window it passes through, and so a click focuses the whole path.
void WWindow::focus() {
    if (parent_ != nullptr) parent_->setFocusChild(this);
}

void WWindow::focusNext() {
    // Past the last child next_ is null, so the focus is cleared instead of wrapping round; after
    // that the call does nothing. Hidden children are not skipped.
    if (focusChild_ != nullptr) setFocusChild(focusChild_->next_);
}

void WWindow::focusPrevious() {
    if (focusChild_ != nullptr) setFocusChild(focusChild_->previous_);
}

void WWindow::enterFocus() {
    setState(kFocused, true);
    postWindowEvent(onFocusGainedCallback);
    onFocusGained();
}

void WWindow::leaveFocus() {
    setState(kFocused, false);
    postWindowEvent(onFocusLostCallback);
    onFocusLost();
}

bool WWindow::requestKeyboardFocus(WWindow* child) {
    // Has an effect only if the path ends at this window: with a focus child set,
    // releaseKeyboardFocus(nullptr) returns false and changes nothing.
    if (hasState(kInFocusPath)) releaseKeyboardFocus(nullptr);
    // The ancestors are asked first and each makes the window below it its focus child. A refusal
    // higher up therefore comes before this window joins the path or changes its focus child.
    if (parent_ != nullptr && !parent_->requestKeyboardFocus(this)) return false;
    setState(kInFocusPath, true);
    if (focusChild_ != child) setFocusChild(child);
    return true;
}

bool WWindow::releaseKeyboardFocus(WWindow* child) {
    // Only the present end of the path can let go: the caller must name the current focus child,
    // or null when there is none.
    if (!hasState(kInFocusPath) || focusChild_ != child) return false;
    if (parent_ != nullptr && !parent_->releaseKeyboardFocus(this)) return false;
    setState(kInFocusPath, false);
    return true;
}

void WWindow::captureMouse() {
    // Drops the wish left by an earlier captureMouseKeepHover, so the hover freezes during this
    // capture. The cast narrows the int that ~ yields back to a byte.
    windowFlags_ &= static_cast<std::uint8_t>(~kKeepHover);
    if (windowManager_ != nullptr) windowManager_->setMouseCapture(this);
}

void WWindow::captureMouseKeepHover() {
    windowFlags_ |= kKeepHover;
    if (windowManager_ != nullptr) windowManager_->setMouseCapture(this);
}

bool WWindow::releaseMouse() {
    // Only the holder can release the mouse; for any other window the capture stays and false
    // comes back.
    if (windowManager_ == nullptr || windowManager_->captureWindow() != this) return false;
    windowManager_->setMouseCapture(nullptr);
    return true;
}

void WWindow::endCapture() {
    // Cleared before updateHover, which may refuse to act while the flag is set. The hover then
    // catches up with the pointer.
    windowFlags_ &= static_cast<std::uint8_t>(~kCaptured);
    onMouseCaptureLost();
    updateHover();
}

void WWindow::beginCapture() {
    windowFlags_ |= kCaptured;
    onMouseCaptureGained();
}

void WWindow::setCursor(Cursor* cursor) {
    if (cursor == cursor_.get()) return;
    cursor_ = Ref<Cursor>::share(cursor);
    // Only a window on the hover path shows its cursor: an edit box made
    // elsewhere on the screen must not put its caret under the pointer.
    if (parent_ != nullptr) parent_->requestCursor(this, cursor, true);
}

// Passes a cursor up the tree, each window naming itself as the requester to its parent. With
// hoverOnly the climb stops at the first ancestor whose hover child is not the requester. A null
// requester puts this window's own cursor in place of a child's.
bool WWindow::requestCursor(WWindow* requester, Cursor* cursor, bool hoverOnly) {
    if (parent_ == nullptr) return false;
    if (requester == nullptr) return parent_->requestCursor(this, cursor_.get(), hoverOnly);
    if (hoverOnly && requester != hoverChild_) return false;
    return parent_->requestCursor(this, cursor, hoverOnly);
}

void WWindow::cancelInput() {
    if (hoverChild_ != nullptr) hoverChild_->cancelInput();
    onCancelInput();
}

// ---- Dispatch --------------------------------------------------------------------------------

bool WWindow::onMouseMove(const Point&, std::uint16_t) { return (attributes_ & kConsumesMouse) != 0; }
// The mouse defaults swallow the event only if the window has the kConsumesMouse attribute;
// otherwise false lets the parent's handler have it.
bool WWindow::onMousePress(const Point&, std::uint8_t, std::uint16_t) { return (attributes_ & kConsumesMouse) != 0; }
bool WWindow::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) { return (attributes_ & kConsumesMouse) != 0; }
bool WWindow::onMouseDouble(const Point&, std::uint8_t, std::uint16_t) { return (attributes_ & kConsumesMouse) != 0; }
bool WWindow::onMouseWheel(const Point&, float, std::uint16_t) { return (attributes_ & kConsumesMouse) != 0; }
bool WWindow::onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) { return false; }
bool WWindow::onKeyRelease(std::uint8_t, std::uint8_t, std::uint16_t) { return false; }

bool WWindow::mouseMove(const Point& point, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    mousePos_ = point;
    updateHover();
    // The hover is fresh at this point, except under a capture that froze it. Then the event still
    // goes to the child that was hovered when the capture began.
    if (WWindow* child = hoverChild_) {
        if (child->mouseMove(minus(point, child->topLeft()), modifiers)) return true;
    }
    return onMouseMove(point, modifiers);
}

bool WWindow::mousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    // Runs before the press goes further down, so the focus is settled from the outer window
    // inwards before a handler sees the press.
    focus();
    mousePos_ = point;
    updateHover();
    if (WWindow* child = hoverChild_) {
        if (child->mousePress(minus(point, child->topLeft()), button, modifiers)) return true;
    }
    return onMousePress(point, button, modifiers);
}

bool WWindow::mouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    mousePos_ = point;
    updateHover();
    if (WWindow* child = hoverChild_) {
        if (child->mouseDouble(minus(point, child->topLeft()), button, modifiers)) return true;
    }
    return onMouseDouble(point, button, modifiers);
}

bool WWindow::mouseWheel(const Point& point, float delta, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    mousePos_ = point;
    updateHover();
    if (WWindow* child = hoverChild_) {
        if (child->mouseWheel(minus(point, child->topLeft()), delta, modifiers)) return true;
    }
    return onMouseWheel(point, delta, modifiers);
}

bool WWindow::mouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    mousePos_ = point;
    updateHover();
    if (WWindow* child = hoverChild_) {
        if (child->mouseRelease(minus(point, child->topLeft()), button, modifiers)) return true;
    }
    return onMouseRelease(point, button, modifiers);
}

bool WWindow::keyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    // Kept in a local because the handler may change focusChild_; the pointer is only compared
    // afterwards, so that this child is not offered the same key twice.
    WWindow* focused = focusChild_;
    if (focused != nullptr && focused->keyPress(key, character, modifiers)) return true;
    // With the focus child declining, the other visible children are tried from bottom to top, and
    // this window's own handler comes last. The focus child itself is asked even when hidden.
    const bool taken = forEachChild([&](WWindow* child) {
        return child != focused && child->isVisible() && child->keyPress(key, character, modifiers);
    });
    return taken || onKeyPress(key, character, modifiers);
}

// Routed afresh, not to whoever took the press: if the focus moved in between, another window can
// receive the release.
bool WWindow::keyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    BusyScope busy(busy_);
    WWindow* focused = focusChild_;
    if (focused != nullptr && focused->keyRelease(key, character, modifiers)) return true;
    const bool taken = forEachChild([&](WWindow* child) {
        return child != focused && child->isVisible() && child->keyRelease(key, character, modifiers);
    });
    return taken || onKeyRelease(key, character, modifiers);
}
