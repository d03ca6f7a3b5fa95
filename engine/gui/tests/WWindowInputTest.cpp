/*
 * Drives a window manager with made-up input and checks which window receives it, in which
 * coordinates, and what the manager remembers afterwards. InputTest hands events straight to the
 * manager's evt methods, with no display and a clock that the test sets. DisplayedInputTest opens
 * a headless display and also posts through the event manager, where input and close events wait
 * for _flushEvents while a display change acts at once. The probe windows store what they were
 * given and the assertions read it back. The tests do not delete the windows they make with new.
 */
#include <gtest/gtest.h>

#include "engine/display/Cursor.h"
#include "engine/display/DisplayEvents.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/gui/InputRecord.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"

namespace {

/// Counts the input that reaches it and takes what it is told to.
class WTaker : public WWindow {
public:
    WTaker(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
    // The point arrives in this window's own coordinates, so it is negative or beyond the window's
    // size when a modal or capturing window is given a press made elsewhere. Returning true
    // reports the press as taken.
    bool onMousePress(const Point& p, std::uint8_t, std::uint16_t) override {
        ++presses;
        lastPress = p;
        return true;
    }
    bool onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) override {
        ++keys;
        return true;
    }
    bool onMouseWheel(const Point&, float delta, std::uint16_t) override {
        wheels.push_back(delta);
        return true;
    }
    // Only records the request and closes nothing, so the window stays where it is on the modal
    // list and a test can count further requests against it.
    void tryClose(std::int32_t result) override { closeRequests.push_back(result); }
    std::vector<float> wheels;
    int presses = 0;
    int keys = 0;
    Point lastPress;
    std::vector<std::int32_t> closeRequests;
};

// The manager gets neither an application loop nor a style, so these tests call tick and refresh
// themselves whenever a step depends on them.
class InputTest : public testing::Test {
protected:
    InputTest() : manager(nullptr, nullptr) {
        manager.setSize(Point(200, 200));
        // The lambda reads the fixture's field on each call, so a test moves time by assigning to
        // now. The field is declared before the manager and therefore outlives it.
        manager.setClockForTests([this] { return now; });
    }
    std::int64_t now = 1000;
    WWindowManager manager;
};

TEST_F(InputTest, aModalFlagChildTakesItsParentsMouse) {
    auto* below = new WTaker(&manager, Rect(0, 0, 100, 100));
    auto* modal = new WTaker(&manager, Rect(150, 150, 160, 160));
    modal->setModalFlag();
    // The press lies inside below and far outside modal. The modal flag alone decides who gets it,
    // and the point is still translated: 10 - 150 = -140 on both axes.
    MousePressEvent press(10, 10, 1, 0, 0);
    manager.evtMousePress(&press);
    EXPECT_EQ(below->presses, 0);
    EXPECT_EQ(modal->presses, 1);
    EXPECT_EQ(modal->lastPress, Point(-140, -140));
    EXPECT_EQ(manager.focusChild(), modal);
}

TEST_F(InputTest, keysReachAHiddenFocusChildButNoOtherHiddenChild) {
    auto* focused = new WTaker(&manager, Rect(0, 0, 10, 10));
    auto* other = new WTaker(&manager, Rect(0, 0, 10, 10));
    manager.setFocusChild(focused);
    focused->hide();
    other->hide();
    KeyPressEvent key(0, 'a', 'A', 0);
    manager.evtKeyPress(&key);
    EXPECT_EQ(focused->keys, 1);
    // With no focus child the manager has to look among its other children for a taker, and hidden
    // ones must not qualify. Being the focus child is what let a hidden window receive the first
    // key.
    manager.setFocusChild(nullptr);
    manager.evtKeyPress(&key);
    EXPECT_EQ(other->keys, 0);
}

TEST_F(InputTest, theToolTipShowsOnlyAfterMoreThan500MsWithoutInput) {
    // The tip starts without a parent. Showing it means attaching it to the manager and hiding it
    // means detaching it, so parent() is what the test watches.
    auto* tip = new WWindow(nullptr, Rect(0, 0, 50, 10));
    manager.setTooltipWindow(tip);
    auto* target = new WWindow(&manager, Rect(0, 0, 100, 100));
    target->helpText = "help";
    MouseMoveEvent move(20, 30, 0, 0);
    manager.refresh();  // frame time 1000
    manager.evtMouseMove(&move);
    // The limit is strict: 1500 - 1000 = 500 is not more than 500, so the tip stays away, while
    // 1501 gives 501 and shows it. The refresh has to come before the tick, because the frame time
    // is taken there.
    now = 1500;
    manager.refresh();
    manager.tick();
    EXPECT_EQ(tip->parent(), nullptr);
    now = 1501;
    manager.refresh();
    manager.tick();
    EXPECT_EQ(tip->parent(), &manager);
    EXPECT_STREQ(tip->text().c_str(), "help");
    // The tip is placed at the last mouse position, not at the corner of the window whose help
    // text it shows.
    EXPECT_EQ(tip->topLeft(), Point(20, 30));
    // A move counts as input even at an unchanged position, and the next tick takes the tip away
    // again.
    manager.evtMouseMove(&move);
    manager.tick();
    EXPECT_EQ(tip->parent(), nullptr);
}

TEST_F(InputTest, controlAltRTwiceLeavesTheRepaintCountsOff) {
    // The extra left-control bit must not spoil the match, so the modifiers cannot be compared for
    // equality with control plus alt.
    KeyPressEvent key(0, 0, 82, keymod::kControl | keymod::kAlt | keymod::kLeftControl);
    manager.evtKeyPress(&key);
    EXPECT_TRUE(manager.showRepaintCounts);
    manager.evtKeyPress(&key);
    EXPECT_FALSE(manager.showRepaintCounts);
    // The counts are off at this point, so a shortcut that ignored the missing alt would switch
    // them on and fail the last check.
    KeyPressEvent controlOnly(0, 0, 82, keymod::kControl);
    manager.evtKeyPress(&controlOnly);
    EXPECT_FALSE(manager.showRepaintCounts);
}

TEST_F(InputTest, mouseCoordinatesFarOffTheScreenAreKeptOnItBeforeAnyArithmetic) {
    auto* modal = new WTaker(&manager, Rect(150, 150, 160, 160));
    modal->setModalFlag();
    // Its origin on the screen is 150 + 5 = 155. None of the points seen by the modal window fall
    // in 5 to 8 on both axes, so the presses in the loop stop at the modal window and this one's
    // count is still 0 when the capture begins.
    auto* holder = new WTaker(modal, Rect(5, 5, 8, 8));
    struct Case {
        std::int32_t x, y;
        Point seen;  // by the modal window, in its coordinates
    };
    // Each coordinate is first limited to 0..199 and then has 150 subtracted. INT32_MIN becomes 0
    // and then -150, INT32_MAX becomes 199 and then 49, and 200, just one past the edge, also ends
    // at 49. Subtracting first would overflow a signed integer for INT32_MIN.
    const Case cases[] = {
        {INT32_MIN, INT32_MIN, Point(-150, -150)},
        {INT32_MAX, INT32_MAX, Point(49, 49)},
        {INT32_MIN, 5, Point(-150, -145)},
        {-1, 200, Point(-150, 49)},
        {199, 0, Point(49, -150)},
    };
    for (const Case& c : cases) {
        MousePressEvent press(c.x, c.y, 1, 0, 0);
        manager.evtMousePress(&press);
        EXPECT_EQ(modal->lastPress, c.seen) << c.x << ", " << c.y;
        // The move and the wheel have no assertion of their own. They send the same extreme values
        // through their own handlers, which matters when the tests run with overflow checks.
        MouseMoveEvent move(c.x, c.y, 0, 0);
        manager.evtMouseMove(&move);
        MouseWheelEvent wheel(c.x, c.y, 1.0f, 0, 0);
        manager.evtMouseWheel(&wheel);
    }
    // The same through a capture window's translation and through replayed records.
    holder->captureMouse();
    std::vector<InputRecord> records;
    // Of the five kinds only the press may add to the holder's press count, which is why the count
    // is 1 after the replay.
    for (const InputRecord::Kind kind : {InputRecord::kMousePress, InputRecord::kMouseMove, InputRecord::kMouseDouble,
                                         InputRecord::kMouseRelease, InputRecord::kMouseWheel}) {
        InputRecord r;
        r.kind = kind;
        r.key = 1;
        r.x = INT32_MIN;
        r.y = INT32_MAX;
        r.wheel = INT32_MIN;
        records.push_back(r);
    }
    manager.replayInput(records);
    EXPECT_EQ(holder->presses, 1);
    // x is limited to 0 and y to 199, and the holder's origin is subtracted afterwards: 0 - 155 =
    // -155 and 199 - 155 = 44.
    EXPECT_EQ(holder->lastPress, Point(-155, 44));
}

TEST_F(InputTest, recordingAndReplay) {
    auto* window = new WTaker(&manager, Rect(0, 0, 100, 100));
    manager.recordingInput = true;
    MouseWheelEvent wheel(5, 6, 1.5f, 0, 0);
    manager.evtMouseWheel(&wheel);
    ASSERT_EQ(manager.inputRecords.size(), 1u);
    EXPECT_EQ(manager.inputRecords[0].kind, InputRecord::kMouseWheel);
    // The record holds the wheel as a whole number, so 1.5 is cut to 1. The window itself still
    // received 1.5 from the live event.
    EXPECT_EQ(manager.inputRecords[0].wheel, 1);
    // Replayed records are recorded again: the wheel comes back as 1.0.
    manager.replayInput(std::vector<InputRecord>(manager.inputRecords));
    // The replay was given a copy because recording was still on: it appends to inputRecords,
    // which must not be the list being read at the same time.
    ASSERT_EQ(manager.inputRecords.size(), 2u);
    EXPECT_EQ(manager.inputRecords[1].wheel, 1);
    EXPECT_EQ(window->wheels, (std::vector<float>{1.5f, 1.0f}));
    manager.recordingInput = false;

    // Fields that are not set here keep their defaults, which is why the last press is expected at
    // y = 0. The third record proves that an unknown kind is passed over without ending the
    // replay.
    std::vector<InputRecord> records(3);
    records[0].kind = InputRecord::kMousePress;
    records[0].key = 1;
    records[0].x = 7;
    records[1].kind = 7;  // unknown: skipped
    records[2].kind = InputRecord::kMousePress;
    records[2].key = 1;
    records[2].x = 8;
    manager.replayInput(records);
    EXPECT_EQ(window->presses, 2);
    EXPECT_EQ(window->lastPress, Point(8, 0));
}

TEST_F(InputTest, aDisplayCloseAboutNoDisplayOfThisManagerIsIgnored) {
    auto* window = new WTaker(&manager, Rect(0, 0, 10, 10));
    // With false as its second argument runModal returns here without running a loop, yet the
    // window is on the modal list. It would be the one asked to close if the event were accepted.
    manager.runModal(window, false);
    EXPECT_EQ(manager.topModal(), window);
    // No display was opened, so the event names the same absence of a display that the manager
    // has. A bare comparison of the two would match, and the event must be ignored all the same.
    DisplayCloseEvent close(manager.display());
    manager.evtDisplayClose(&close);
    EXPECT_TRUE(window->closeRequests.empty());
}

TEST_F(InputTest, aPressWhileAWindowHoldsTheCaptureReachesOnlyItTranslated) {
    auto* outer = new WTaker(&manager, Rect(100, 100, 150, 150));
    auto* holder = new WTaker(outer, Rect(10, 20, 30, 40));
    auto* other = new WTaker(&manager, Rect(0, 0, 50, 50));
    holder->captureMouse();
    EXPECT_EQ(manager.captureWindow(), holder);
    MousePressEvent press(5, 5, 1, 0, 0);  // inside other, outside the holder
    manager.evtMousePress(&press);
    EXPECT_EQ(other->presses, 0);
    EXPECT_EQ(outer->presses, 0);
    EXPECT_EQ(holder->presses, 1);
    // The holder's origin on the screen is the sum along its parents, 100 + 10 = 110 and 100 + 20
    // = 120, so the press at 5, 5 arrives as -105, -115.
    EXPECT_EQ(holder->lastPress, Point(5 - 110, 5 - 120));
    KeyPressEvent key(0, 'x', 'X', 0);
    // The capture also outranks keyboard focus: the key goes to the holder although other is the
    // focus child.
    manager.setFocusChild(other);
    manager.evtKeyPress(&key);
    EXPECT_EQ(holder->keys, 1);
    EXPECT_EQ(other->keys, 0);
    EXPECT_TRUE(holder->releaseMouse());
    // The same press goes to the window under the pointer once the capture is released, so the
    // earlier result came from the capture and not from the geometry.
    manager.evtMousePress(&press);
    EXPECT_EQ(other->presses, 1);
}

TEST_F(InputTest, theDragWindowFollowsTheMouseFallsThroughAndIsClosedWhenReplaced) {
    auto* below = new WTaker(&manager, Rect(0, 0, 200, 200));
    auto* dragged = new WTaker(nullptr, Rect(0, 0, 20, 20));
    // The offset is added to the mouse position: 50 - 5 = 45 and 60 - 6 = 54. Setting the drag
    // window also attaches it to the manager as the last child.
    manager.setDragWindow(dragged, Point(-5, -6));
    EXPECT_EQ(dragged->parent(), &manager);
    EXPECT_EQ(manager.lastChild(), dragged);
    MouseMoveEvent move(50, 60, 0, 0);
    manager.evtMouseMove(&move);
    manager.tick();
    EXPECT_EQ(dragged->topLeft(), Point(45, 54));
    MousePressEvent press(50, 60, 1, 0, 0);
    // After the tick the dragged window covers 45..65 by 54..74, so it lies right under the
    // pointer. It has to be passed over, or nothing could be dropped on the window beneath.
    manager.evtMousePress(&press);
    EXPECT_EQ(dragged->presses, 0);
    EXPECT_EQ(below->presses, 1);

    // The drag window is moved in tick, not by the mouse event, so with ticks suspended the move
    // to 70, 80 leaves it at its old place.
    manager.suspendTick = true;
    MouseMoveEvent later(70, 80, 0, 0);
    manager.evtMouseMove(&later);
    manager.tick();
    EXPECT_EQ(dragged->topLeft(), Point(45, 54));
    manager.suspendTick = false;

    manager.setDragWindow(nullptr, Point());
    // The old drag window is asked to close through tryClose with 16. The probe only records that,
    // so the pointer can still be read here.
    EXPECT_EQ(dragged->closeRequests, (std::vector<std::int32_t>{16}));
    EXPECT_EQ(manager.dragWindow(), nullptr);
}

/// Refuses to join the keyboard focus path.
class WRefusing : public WWindow {
public:
    WRefusing(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
    // A child's request climbs through its ancestors, and a false from one of them makes the whole
    // request fail.
    bool requestKeyboardFocus(WWindow*) override { return false; }
};

TEST_F(InputTest, aControlTakingTheKeyboardPutsEveryAncestorOnThePathPointingDown) {
    auto* panel = new WTaker(&manager, Rect(0, 0, 100, 100));
    auto* other = new WTaker(panel, Rect(0, 0, 10, 10));
    auto* edit = new WTaker(panel, Rect(20, 0, 30, 10));
    EXPECT_TRUE(edit->requestKeyboardFocus(nullptr));
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (WWindow* w : {static_cast<WWindow*>(&manager), static_cast<WWindow*>(panel), static_cast<WWindow*>(edit)}) {
        EXPECT_TRUE(w->hasState(WWindow::kInFocusPath));
    }
    EXPECT_EQ(manager.focusChild(), panel);
    EXPECT_EQ(panel->focusChild(), edit);
    KeyPressEvent key(0, 'a', 'A', 0);
    manager.evtKeyPress(&key);
    EXPECT_EQ(edit->keys, 1);
    EXPECT_EQ(other->keys, 0);
    // Only the end of the path can let go; the pointers stay.
    EXPECT_FALSE(panel->releaseKeyboardFocus(nullptr));
    // Letting go at the end clears the path flag on the ancestors too, but panel keeps pointing at
    // edit. The flag says whether the path is live, and the pointer only says where it would lead.
    EXPECT_TRUE(edit->releaseKeyboardFocus(nullptr));
    EXPECT_FALSE(edit->hasState(WWindow::kInFocusPath));
    EXPECT_FALSE(panel->hasState(WWindow::kInFocusPath));
    EXPECT_EQ(panel->focusChild(), edit);

    auto* refusing = new WRefusing(&manager, Rect(0, 0, 10, 10));
    auto* inner = new WTaker(refusing, Rect(0, 0, 5, 5));
    EXPECT_FALSE(inner->requestKeyboardFocus(nullptr));
    // A refused request must leave no trace: the window that asked may not keep the path flag.
    EXPECT_FALSE(inner->hasState(WWindow::kInFocusPath));
    // A window without a parent has nobody to refuse it, so its request succeeds.
    WWindow alone(nullptr, Rect(0, 0, 5, 5));
    EXPECT_TRUE(alone.requestKeyboardFocus(nullptr));
}

TEST_F(InputTest, aPressMakesTheWholeChainTheFocusChainAndCaptureFreezesHoverUnlessKept) {
    auto* a = new WTaker(&manager, Rect(0, 0, 100, 100));
    auto* b = new WTaker(a, Rect(10, 10, 50, 50));
    auto* c = new WTaker(b, Rect(5, 5, 20, 20));
    auto* d = new WTaker(b, Rect(25, 5, 35, 20));
    // The point is 10, 10 inside b and 5, 5 inside c, so the hit chain is a, b, c, and each of
    // them becomes the focus child of its parent.
    MousePressEvent press(20, 20, 1, 0, 0);  // inside c
    manager.evtMousePress(&press);
    EXPECT_EQ(c->presses, 1);
    EXPECT_EQ(manager.focusChild(), a);
    EXPECT_EQ(a->focusChild(), b);
    EXPECT_EQ(b->focusChild(), c);

    b->captureMouse();
    MouseMoveEvent toD(40, 20, 0, 0);  // inside d
    manager.evtMouseMove(&toD);
    // No move was sent before the capture, so the press itself made c the hover child. In b's
    // coordinates the pointer is now at 30, 10, inside d, but a plain capture leaves the hover
    // untouched.
    EXPECT_EQ(b->hoverChild(), c);
    b->releaseMouse();
    // This kind of capture goes on updating the hover, so the very same move now reaches d.
    b->captureMouseKeepHover();
    manager.evtMouseMove(&toD);
    EXPECT_EQ(b->hoverChild(), d);
    b->releaseMouse();
}

/// A cursor over a small image, for identity checks.
Ref<Cursor> makeCursor(Point hot) { return makeRef<Cursor>(makeRef<Image32>(Point(4, 3)), hot); }

TEST_F(InputTest, cursorRequestsResolveToTheHoveredWindowsCursorOrTheDefault) {
    Ref<Cursor> fallback = makeCursor(Point(1, 1));
    Ref<Cursor> own = makeCursor(Point(2, 0));
    manager.setDefaultCursor(fallback.get());
    EXPECT_EQ(manager.activeCursor(), fallback.get());
    auto* a = new WTaker(&manager, Rect(0, 0, 50, 50));
    auto* b = new WTaker(&manager, Rect(100, 100, 150, 150));
    a->setCursor(own.get());
    EXPECT_EQ(manager.activeCursor(), fallback.get()) << "a is not under the pointer";

    MouseMoveEvent intoB(120, 120, 0, 0);
    manager.evtMouseMove(&intoB);
    EXPECT_EQ(manager.hoverChild(), b);
    // b has no cursor: the default shows.
    EXPECT_EQ(manager.activeCursor(), fallback.get());
    // The cursor's image is 4 by 3 and its hot spot 1, 1 lies on the pointer: 120 - 1 = 119 for
    // the corner, then 119 + 4 = 123 and 119 + 3 = 122.
    EXPECT_EQ(manager.cursorRect(), Rect(119, 119, 123, 122));
    // A hover-only request from a window that is not hovered is refused.
    EXPECT_FALSE(manager.requestCursor(a, own.get(), true));
    EXPECT_EQ(manager.activeCursor(), fallback.get());
    // The same request succeeds for b because b is hovered, even though the cursor was never set
    // as b's own.
    EXPECT_TRUE(manager.requestCursor(b, own.get(), true));
    EXPECT_EQ(manager.activeCursor(), own.get());

    MouseMoveEvent intoA(10, 10, 0, 0);
    manager.evtMouseMove(&intoA);
    EXPECT_EQ(manager.activeCursor(), own.get());
    // The hot spot is now 2, 0, which gives 10 - 2 = 8 and 10 - 0 = 10 for the corner.
    EXPECT_EQ(manager.cursorRect(), Rect(8, 10, 12, 13));
}

TEST_F(InputTest, aBusyCursorShowsOverEveryWindowAndGivesBackTheCursorTheWindowUnderThePointerAsksFor) {
    Ref<Cursor> fallback = makeCursor(Point(1, 1));
    Ref<Cursor> own = makeCursor(Point(2, 0));
    Ref<Cursor> busy = makeCursor(Point(0, 0));
    manager.setDefaultCursor(fallback.get());
    auto* a = new WTaker(&manager, Rect(0, 0, 50, 50));
    a->setCursor(own.get());
    new WTaker(&manager, Rect(100, 100, 150, 150));
    MouseMoveEvent intoA(10, 10, 0, 0);
    manager.evtMouseMove(&intoA);
    ASSERT_EQ(manager.activeCursor(), own.get());

    manager.setBusyCursor(busy.get());
    EXPECT_EQ(manager.activeCursor(), busy.get());
    // The pointer moves on while the work runs: the window it reaches asks for the default.
    MouseMoveEvent intoB(120, 120, 0, 0);
    manager.evtMouseMove(&intoB);
    EXPECT_EQ(manager.activeCursor(), busy.get()) << "no window under the pointer answers while the work runs";
    // Ending the busy state looks up the cursor for the window now under the pointer. Restoring
    // the one shown before would wrongly bring back a's cursor over the second window.
    manager.setBusyCursor(nullptr);
    EXPECT_EQ(manager.activeCursor(), fallback.get()) << "the window now under the pointer has none of its own";

    // The second round goes the other way, from the window without a cursor to a, so a result that
    // always fell back to the default would fail here.
    manager.setBusyCursor(busy.get());
    manager.evtMouseMove(&intoA);
    manager.setBusyCursor(nullptr);
    EXPECT_EQ(manager.activeCursor(), own.get());
}

/// The fixture with a headless screen of 640 x 480 and a style, the display
/// opened and its events connected to the event manager.
class DisplayedInputTest : public testing::Test {
protected:
    // The headless screen and the event manager are shared between tests, so both are reset before
    // anything is opened. The checks are EXPECT because a fatal assertion returns, which a
    // constructor does not allow.
    DisplayedInputTest() : manager(nullptr, style.get()) {
        resetHeadlessScreenForTests();
        eventManager().resetForTests();
        display = makeRef<HeadlessDisplay>(false);
        EXPECT_TRUE(display->setMode(640, 480, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
    }
    ~DisplayedInputTest() override {
        // The display is closed while the manager and the event manager are both still in use;
        // only then is the shared state reset for the next test.
        manager.closeDisplay();
        eventManager().resetForTests();
        resetHeadlessScreenForTests();
    }

    // Declared before the manager because the manager's initializer reads it. Members are
    // destroyed in reverse order, so the manager goes before the style and the display it was
    // given.
    Ref<Style> style = makeRef<Style>();
    Ref<HeadlessDisplay> display;
    WWindowManager manager;
};

TEST_F(DisplayedInputTest, aDisplayCloseAsksOnlyTheTopModalWindowToCancel) {
    EXPECT_EQ(manager.rect(), Rect(0, 0, 640, 480));
    auto* lower = new WTaker(&manager, Rect(0, 0, 10, 10));
    auto* upper = new WTaker(&manager, Rect(0, 0, 10, 10));
    manager.runModal(lower, false);
    manager.runModal(upper, false);
    DisplayCloseEvent close(display.get());
    eventManager().postEvent(&close);
    EXPECT_TRUE(upper->closeRequests.empty());  // queued until the flush
    eventManager()._flushEvents();
    EXPECT_EQ(upper->closeRequests, (std::vector<std::int32_t>{16}));
    EXPECT_TRUE(lower->closeRequests.empty());

    // A display that this manager did not open. The upper window is still the top modal one, so
    // only the mismatch of displays keeps its count at 1.
    Ref<HeadlessDisplay> another = makeRef<HeadlessDisplay>(false);
    DisplayCloseEvent elsewhere(another.get());
    eventManager().postEvent(&elsewhere);
    eventManager()._flushEvents();
    EXPECT_EQ(upper->closeRequests.size(), 1u);
}

/// An application that counts its quits.
class QuitCounter : public ApplicationLoop {
public:
    void loop(bool&) override {}
    void quit() override { ++quits; }
    int quits = 0;
};

TEST_F(DisplayedInputTest, aCloseThatEndsTheProgramQuitsTheApplicationAndClosesNoScreen) {
    // The display passes to the manager made below, which has an application to quit. The
    // fixture's destructor then calls closeDisplay on its own manager a second time.
    manager.closeDisplay();
    QuitCounter application;
    WWindowManager running(&application, style.get());
    ASSERT_TRUE(running.openDisplay(display.get()));
    auto* top = new WTaker(&running, Rect(0, 0, 10, 10));
    running.runModal(top, false);
    // The first round must add only a close request and the second only a quit, so after both
    // rounds each count is 1.
    for (const bool endProgram : {false, true}) {
        SCOPED_TRACE(endProgram);
        DisplayCloseEvent close(display.get(), endProgram);
        eventManager().postEvent(&close);
        eventManager()._flushEvents();
    }
    EXPECT_EQ(top->closeRequests, (std::vector<std::int32_t>{16})) << "only the screen's own close closes it";
    EXPECT_EQ(application.quits, 1) << "the end of the program is Exit's: every loop ends";
    running.closeDisplay();
}

TEST_F(DisplayedInputTest, aDisplayChangeResizesTheRootAndRepaintsAllOfIt) {
    manager.addDirtyRect(Rect(0, 0, 5, 5));
    // Clears what is dirty from opening, so the region checked below can come only from the
    // display change.
    manager.refresh();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    DisplayChangeEvent change(display.get());
    eventManager().postEvent(&change);
    // No flush is needed before this check: a display change is delivered while it is posted,
    // unlike a display close.
    EXPECT_EQ(manager.rect(), Rect(0, 0, 800, 600));
    EXPECT_EQ(manager.dirtyRegion().rects(), (std::vector<Rect>{Rect(0, 0, 800, 600)}));
    manager.refresh();
    EXPECT_EQ(display->lastFlushed().rects(), (std::vector<Rect>{Rect(0, 0, 800, 600)}));

    Ref<HeadlessDisplay> another = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(another->setMode(640, 480, 0));
    DisplayChangeEvent elsewhere(another.get());
    eventManager().postEvent(&elsewhere);
    EXPECT_EQ(manager.rect(), Rect(0, 0, 800, 600));
    EXPECT_TRUE(manager.dirtyRegion().empty());
}

TEST_F(DisplayedInputTest, blittedAreasAreFlushedOnceAndADisplayChangeEmptiesEveryRegion) {
    manager.addBlittedRect(Rect(10, 10, 20, 20));
    manager.refresh();
    EXPECT_EQ(display->lastFlushedMore().rects(), (std::vector<Rect>{Rect(10, 10, 20, 20)}));
    EXPECT_TRUE(manager.blittedRegion().empty());
    manager.refresh();
    EXPECT_TRUE(display->lastFlushedMore().empty()) << "flushed once, not every frame after";

    manager.addBlittedRect(Rect(30, 30, 40, 40));
    // The waiting area belongs to the old mode, so the change drops it and the next refresh must
    // not flush it.
    ASSERT_TRUE(display->setMode(800, 600, 0));
    DisplayChangeEvent change(display.get());
    eventManager().postEvent(&change);
    EXPECT_TRUE(manager.blittedRegion().empty());
    manager.refresh();
    EXPECT_TRUE(display->lastFlushedMore().empty());
}

TEST_F(DisplayedInputTest, controlAltRDrawsTheRepaintCountsAndSwitchesTheMapsRepaintDebug) {
    MapDrawOptions::resetForTests();
    controltest::FakeFont font;
    // The font is a local that dies before the fixture's style, so the pointer has to be taken
    // back before the test ends.
    style->font_normal = &font;
    auto* window = new WWindow(&manager, Rect(10, 20, 60, 60));
    manager.refresh();
    EXPECT_TRUE(font.drawn.empty());

    KeyPressEvent key(0, 0, 82, keymod::kControl | keymod::kAlt);
    manager.evtKeyPress(&key);
    EXPECT_TRUE(MapDrawOptions::current().repaintDebug);
    manager.refresh();
    window->invalidate();
    manager.refresh();
    EXPECT_EQ(window->repaintCount(), 2);
    bool shown = false;
    // Other windows may draw counts too, so it is enough that one drawn text matches both the
    // number and the corner.
    for (const auto& drawn : font.drawn) shown = shown || (drawn.text == "2" && drawn.pen == Point(10, 20));
    EXPECT_TRUE(shown) << "the window's count at its top-left corner";

    manager.evtKeyPress(&key);
    EXPECT_FALSE(MapDrawOptions::current().repaintDebug);
    style->font_normal = nullptr;
    // The map options are shared state, so they are put back for the tests that follow.
    MapDrawOptions::resetForTests();
}

TEST_F(DisplayedInputTest, inputPostedThroughTheEventManagerReachesTheTree) {
    auto* window = new WTaker(&manager, Rect(10, 10, 60, 60));
    MousePressEvent press(20, 30, 1, 0, 0);
    KeyPressEvent key(0, 'k', 'K', 0);
    eventManager().postEvent(&press);
    eventManager().postEvent(&key);
    eventManager()._flushEvents();
    EXPECT_EQ(window->presses, 1);
    // The point went through the queue in screen coordinates and was translated on delivery: 20 -
    // 10 = 10 and 30 - 10 = 20.
    EXPECT_EQ(window->lastPress, Point(10, 20));
    EXPECT_EQ(window->keys, 1);
}

}  // namespace
