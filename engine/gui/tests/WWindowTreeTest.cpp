/*
 * Checks the window tree from painting to deletion: which parts a window is asked to draw, how
 * invalidation travels up to the manager's dirty region, and how stacking, closing and layout
 * behave. The first two tests paint a bare tree through a DrawContext, with recorders noting the
 * clip they are given. The fixture tests run a manager without a display, where rootDraw() serves
 * to empty the dirty region between steps. The last test adds a headless display and follows dirty
 * and blitted areas into its flushes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"

namespace {

/// Remembers the clip region of every draw it gets (window coordinates).
class WRecorder : public WWindow {
public:
    WRecorder(WWindow* parent, const Rect& rect, bool transparent = false) : WWindow(parent, rect) {
        setAttribute(kTransparent, transparent);
    }
    void draw(DrawContext& context) override {
        ++draws;
        // Regions accumulate over draws and are not reset, so covers() answers for the window's
        // whole life, while draws tells how often it was painted.
        drawn.addRegion(context.clipRegion());
    }
    bool covers(Point p) const {
        for (const Rect& r : drawn) {
            if (r.contains(p)) return true;
        }
        return false;
    }
    int draws = 0;
    Region drawn;
};

Region regionOf(const Rect& r) {
    Region region;
    region.addRect(r);
    return region;
}

TEST(WWindowTreeTest, opaqueLaterSiblingsHideWhatLiesUnderThemTransparentChildrenDoNot) {
    Image32 screen(Point(100, 100));
    WRecorder root(nullptr, Rect(0, 0, 100, 100));
    auto* below = new WRecorder(&root, Rect(0, 0, 50, 50));
    auto* above = new WRecorder(&root, Rect(25, 25, 75, 75));
    auto* glass = new WRecorder(&root, Rect(80, 80, 95, 95), true);
    // Lies at (35, 35) to (45, 45) on the screen, since its rectangle is relative to above, whose
    // origin is (25, 25).
    auto* inner = new WRecorder(above, Rect(10, 10, 20, 20));

    root.paint(DrawContext(&screen, regionOf(Rect(0, 0, 100, 100)), Point(0, 0)));

    EXPECT_TRUE(below->covers(Point(10, 10)));
    EXPECT_FALSE(below->covers(Point(30, 30)));  // under the later sibling
    EXPECT_TRUE(above->covers(Point(0, 0)));
    EXPECT_FALSE(above->covers(Point(15, 15)));  // its opaque child paints there
    EXPECT_TRUE(inner->covers(Point(5, 5)));     // in its own coordinates
    EXPECT_FALSE(root.covers(Point(30, 30)));
    EXPECT_FALSE(root.covers(Point(10, 10)));
    EXPECT_TRUE(root.covers(Point(85, 85)));  // the transparent child lets it paint below
    EXPECT_TRUE(glass->covers(Point(2, 2)));
    EXPECT_TRUE(root.covers(Point(60, 10)));
}

TEST(WWindowTreeTest, onlyTheDirtyAreaIsPaintedAndHiddenSubtreesNotAtAll) {
    Image32 screen(Point(100, 100));
    WRecorder root(nullptr, Rect(0, 0, 100, 100));
    auto* left = new WRecorder(&root, Rect(0, 0, 50, 100));
    auto* right = new WRecorder(&root, Rect(50, 0, 100, 100));
    // Lies inside the dirty square, so its zero draw count below can only come from being hidden.
    auto* hidden = new WRecorder(left, Rect(0, 0, 10, 10));
    hidden->hide();
    root.paint(DrawContext(&screen, regionOf(Rect(0, 0, 20, 20)), Point(0, 0)));
    EXPECT_EQ(left->draws, 1);
    EXPECT_EQ(right->draws, 0);
    EXPECT_EQ(hidden->draws, 0);
    // The hidden child cuts no hole in its parent's clip: the dirty square arrives as one
    // rectangle. left starts at the root's origin, so the numbers are not shifted.
    EXPECT_EQ(left->drawn.rects(), (std::vector<Rect>{Rect(0, 0, 20, 20)}));
}

TEST(WWindowTreeTest, childrenAreStackedInCreationOrder) {
    WWindow root(nullptr, Rect(0, 0, 10, 10));
    auto* a = new WWindow(&root, Rect(0, 0, 5, 5));
    auto* b = new WWindow(&root, Rect(0, 0, 5, 5));
    EXPECT_EQ(root.firstChild(), a);
    EXPECT_EQ(root.lastChild(), b);
    EXPECT_EQ(root.childAt(Point(1, 1)), b);
    b->sendToBack();
    EXPECT_EQ(root.firstChild(), b);
    EXPECT_EQ(root.childAt(Point(1, 1)), a);
    root.addChild(b, false);  // already held: moves to the top
    EXPECT_EQ(root.lastChild(), b);
    EXPECT_EQ(b->next(), nullptr);
    EXPECT_EQ(a->next(), b);
}

class WindowManagerPaintTest : public testing::Test {
protected:
    // Without a display to take a size from, the manager gets one by hand; the centring numbers in
    // geometryHelpers depend on 200 by 100.
    WindowManagerPaintTest() : manager(nullptr, nullptr) { manager.setSize(Point(200, 100)); }
    WWindowManager manager;
};

TEST_F(WindowManagerPaintTest, invalidationReachesTheDirtyRegionInScreenCoordinates) {
    auto* parent = new WWindow(&manager, Rect(10, 10, 110, 60));
    auto* child = new WWindow(parent, Rect(5, 5, 25, 25));
    manager.rootDraw();  // the creations invalidated; start clean
    ASSERT_TRUE(manager.dirtyRegion().empty());

    // The part outside the child is dropped, leaving (0, 0) to (10, 10), and both origins are
    // added: 10 + 5 = 15 on each axis.
    child->invalidateRect(Rect(-5, -5, 10, 10));
    EXPECT_EQ(manager.dirtyRegion().rects(), (std::vector<Rect>{Rect(15, 15, 25, 25)}));

    manager.rootDraw();
    parent->hide();
    EXPECT_EQ(manager.dirtyRegion().rects(), (std::vector<Rect>{Rect(10, 10, 110, 60)}));
    manager.rootDraw();
    child->invalidate();  // visible itself; the walk skips the hidden subtree
    EXPECT_FALSE(manager.dirtyRegion().empty());
    manager.rootDraw();
    parent->setVisible(false);  // the same value: nothing
    EXPECT_TRUE(manager.dirtyRegion().empty());

    WWindow detached(nullptr, Rect(0, 0, 10, 10));
    detached.invalidate();
    EXPECT_TRUE(manager.dirtyRegion().empty());
}

TEST_F(WindowManagerPaintTest, movingRepaintsTheOldAndNewPlaces) {
    auto* window = new WWindow(&manager, Rect(0, 0, 20, 20));
    manager.rootDraw();
    window->moveTo(Point(50, 0));
    Region expected;
    expected.addRect(Rect(50, 0, 70, 20));
    expected.addRect(Rect(0, 0, 20, 20));
    // A region may split the same area into different rectangles, so the lists are not compared.
    // Subtracting both ways proves equality: the first difference finds area dirtied needlessly,
    // the second finds area left out.
    Region got = manager.dirtyRegion();
    got.subtractRegion(expected);
    EXPECT_TRUE(got.empty());
    Region missing = expected;
    missing.subtractRegion(manager.dirtyRegion());
    EXPECT_TRUE(missing.empty());
}

TEST_F(WindowManagerPaintTest, closingWithoutAManagerDeletesAtOnceWithAManagerAtTheNextFlush) {
    bool deleted = false;
    struct WFlag : WWindow {
        WFlag(WWindow* parent, bool& flag) : WWindow(parent), flag_(flag) {}
        ~WFlag() override { flag_ = true; }
        bool& flag_;
    };
    (new WFlag(nullptr, deleted))->close(0);
    EXPECT_TRUE(deleted);

    deleted = false;
    auto* window = new WFlag(&manager, deleted);
    window->close(5);
    EXPECT_FALSE(deleted);
    // Closing unlinks the window at once but keeps the object alive, so its result stays readable
    // until flushDeletes().
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_EQ(window->result(), 5);
    manager.flushDeletes();
    EXPECT_TRUE(deleted);
}

TEST_F(WindowManagerPaintTest, geometryHelpers) {
    auto* window = new WWindow(&manager, Rect(0, 0, 300, 50));
    window->keepInsideParent();
    EXPECT_EQ(window->rect(), Rect(0, 0, 300, 50));
    window->setSize(Point(40, 20));
    // The free space is halved on each axis: (200 - 40) / 2 = 80 and (100 - 20) / 2 = 40.
    window->centreInParent();
    EXPECT_EQ(window->rect(), Rect(80, 40, 120, 60));
    auto* a = new WWindow(window, Rect(0, 0, 20, 5));
    auto* b = new WWindow(window, Rect(0, 0, 20, 8));
    auto* c = new WWindow(window, Rect(0, 0, 10, 5));
    // a and b use 20 + 20 = 40, the full width, so c wraps. The new row starts at 8, the height of
    // the tallest window in the first row, not at 5.
    window->arrangeChildrenInRows();
    EXPECT_EQ(a->rect(), Rect(0, 0, 20, 5));
    EXPECT_EQ(b->rect(), Rect(20, 0, 40, 8));  // exactly fills the row
    EXPECT_EQ(c->rect(), Rect(0, 8, 10, 13));
    window->fitToChildren();
    EXPECT_EQ(window->width(), 40);
    EXPECT_EQ(window->height(), 13);
    EXPECT_EQ(c->screenOrigin(), Point(80, 48));
    EXPECT_EQ(manager.deepestChildAt(Point(81, 49)), c);
}

}  // namespace

namespace {

TEST(WindowManagerDisplayTest, rootDrawPaintsTheDirtyRegionAndFlushesIt) {
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    Style style;
    // Declared after the display and the style it points to, so it is destroyed before them.
    WWindowManager manager(nullptr, &style);
    ASSERT_TRUE(manager.openDisplay(display.get()));
    EXPECT_EQ(manager.rect(), Rect(0, 0, 800, 600));
    manager.refresh();  // the first frame paints the whole screen
    EXPECT_EQ(display->lastFlushed().rects(), (std::vector<Rect>{Rect(0, 0, 800, 600)}));
    auto* window = new WRecorder(&manager, Rect(10, 10, 30, 30));
    // Reaches past the right edge, so 900 is cut to 800. The display gets this area separately
    // from the painted region.
    manager.addBlittedRect(Rect(700, 0, 900, 10));
    manager.refresh();
    EXPECT_EQ(window->draws, 1);
    EXPECT_EQ(display->flushCount(), 2);
    EXPECT_EQ(display->lastFlushed().rects(), (std::vector<Rect>{Rect(10, 10, 30, 30)}));
    EXPECT_EQ(display->lastFlushedMore().rects(), (std::vector<Rect>{Rect(700, 0, 800, 10)}));
    EXPECT_TRUE(manager.dirtyRegion().empty());
    manager.refresh();
    EXPECT_EQ(window->draws, 1);  // nothing dirty, nothing painted
    EXPECT_EQ(display->getScreenImage()->lockCount(), 0);
}

}  // namespace
