/*
 * Drives the Win32 window class through a headless native window, from key translation and mouse
 * input to resizing, painting, closing and full-screen suspension. A test posts native messages,
 * runs a frame of the event manager, and then reads two recorders: RecordingDisplay notes what the
 * window asked of its display, and Journal notes the events delivered to listeners. Where the
 * message's result matters, or an exception is expected, handleMessage is called directly. The
 * event manager, the window's shared state and the key state are process-wide, so the fixture
 * resets them after each test.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/display/DisplayEvents.h"
#include "engine/display/win32/Win32KeyTranslation.h"
#include "engine/display/win32/Win32Window.h"
#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"
#include "platform/os/Os.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace wm = platform::wm;
namespace vk = platform::vk;

// Bits of a key message's lParam. In the engine's modifier word the first comes back as 0x1000 and
// the second as 0x2000, so a repeated extended key reads 0x3000.
constexpr std::int64_t kExt = wm::kKeyExtended;
constexpr std::int64_t kPrev = wm::kKeyPreviousDown;

// One virtual key can stand for two physical keys, and the extended bit decides: End without it is
// keypad 1 (0x91), with it the separate End key (0x1f). Left and right Ctrl and Alt are told apart
// the same way.
TEST(KeyTranslationTest, virtualKeysGiveTheEngineCodesAndTheKeysOwnModifiers) {
    struct Case {
        const char* name;
        std::uint64_t wParam;
        std::int64_t lParam;
        std::uint32_t code;
        std::uint16_t modifiers;
    };
    // A key without an engine code gives 0 but keeps its modifiers, as the left Windows key does.
    // Bits above the low byte of wParam pass through, so 0x1241 stays 0x1241.
    const Case cases[] = {
        {"keypad 1 without num lock", vk::kEnd, 0, 0x91, 0},
        {"keypad 1 with num lock", 0x61, 0, 0x91, 0},
        {"keypad 0 both ways", vk::kInsert, 0, 0x90, 0},
        {"keypad point", vk::kDecimal, 0, 0x9a, 0},
        {"keypad delete", vk::kDelete, 0, 0x9a, 0},
        {"keypad divide (extended)", vk::kDivide, kExt, 0x9c, 0x1000},
        {"keypad add", vk::kAdd, 0, 0x9f, 0},
        {"extended End", vk::kEnd, kExt, 0x1f, 0x1000},
        {"extended Delete", vk::kDelete, kExt, 0x0e, 0x1000},
        {"extended Up repeated", vk::kUp, kExt | kPrev, 0x1a, 0x3000},
        {"keypad Enter", vk::kReturn, kExt, 0x9b, 0x1000},
        {"Return", vk::kReturn, 0, 0x0a, 0},
        {"left Shift", vk::kShift, 0, 0x10, keymod::kLeftShift},
        {"right Shift", vk::kRightShift, 0, 0x11, keymod::kRightShift},
        {"right Ctrl", vk::kControl, kExt, 0x13, 0x1000 | keymod::kRightControl},
        {"left Alt held", vk::kMenu, kPrev, 0x14, 0x2000 | keymod::kLeftAlt},
        {"right Alt", vk::kMenu, kExt, 0x15, 0x1000 | keymod::kRightAlt},
        {"Num Lock (extended)", vk::kNumLock, kExt, 0x21, 0x1000},
        {"Print Screen", vk::kSnapshot, kExt, 0x06, 0x1000},
        {"Escape", vk::kEscape, 0, 0x0b, 0},
        {"Caps Lock", vk::kCapital, 0, 0x0c, 0},
        {"letter", 'Q', 0, 'Q', 0},
        {"digit", '7', 0, '7', 0},
        {"F1", vk::kF1, 0, 0x81, 0},
        {"F12", vk::kF12, 0, 0x8c, 0},
        {"apostrophe", vk::kOem7, 0, 0x27, 0},
        {"grave", vk::kOem3, 0, 0x60, 0},
        {"keypad 5 without num lock", vk::kClear, 0, 0, 0},
        {"left Windows key", 0x5B, kExt, 0, 0x1000},
        {"high bits stay", 0x1200 | 'A', 0, 0x1200 | 'A', 0},
    };
    for (const Case& c : cases) {
        const TranslatedKey key = translateVirtualKey(c.wParam, c.lParam);
        EXPECT_EQ(key.code, c.code) << c.name;
        EXPECT_EQ(key.modifiers, c.modifiers) << c.name;
    }
}

/// A display that records what the window asks of it.
class RecordingDisplay : public Win32WindowDisplay {
public:
    // The overrides down to endDraw do nothing; the tests rely on the three recording ones that
    // follow.
    String className() const override { return String("RecordingDisplay"); }
    void destroy() override {}
    bool setMode(DisplayMode&) override { return false; }
    bool setMode(std::int32_t, std::int32_t, std::int32_t) override { return false; }
    void listModes(std::vector<DisplayMode*>& out) override { out.clear(); }
    Image* getScreenImage() override { return nullptr; }
    bool canDraw() override { return false; }
    void flush(const Region&, const Region*) override {}
    bool isPageFlipping() const override { return false; }
    bool isFullscreen() const override { return false; }
    void beginDraw() override {}
    void endDraw() override {}

    // Notes the client rectangle in force at the call, so a test can see which size was tried, and
    // then takes the next scripted answer. With none left it succeeds. Answers of false and true
    // make the first attempt fail and the retry work.
    bool rebuildBuffers() override {
        rebuiltFor.push_back(window().clientRect());
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void flipToGDI() override { ++flips; }
    void presentAll() override { ++presents; }

    std::deque<bool> answers;
    // One entry for each attempt, failed ones included.
    std::vector<Rect> rebuiltFor;
    int flips = 0;
    int presents = 0;
};

/// Every input and close event delivered, as short lines.
class Journal : public EventHandler {
public:
    // Connects every handler when built, so the event manager must already have been created.
    Journal() {
        EventManager& events = eventManager();
        events.connect(EventCallback(this, &Journal::keyPress), KeyPressEvent::eventType());
        events.connect(EventCallback(this, &Journal::keyRelease), KeyReleaseEvent::eventType());
        events.connect(EventCallback(this, &Journal::press), MousePressEvent::eventType());
        events.connect(EventCallback(this, &Journal::release), MouseReleaseEvent::eventType());
        events.connect(EventCallback(this, &Journal::twice), MouseDoubleEvent::eventType());
        events.connect(EventCallback(this, &Journal::move), MouseMoveEvent::eventType());
        events.connect(EventCallback(this, &Journal::wheel), MouseWheelEvent::eventType());
        events.connect(EventCallback(this, &Journal::close), DisplayCloseEvent::eventType());
    }

    void keyPress(KeyPressEvent* e) { key("down", e->key, e->character, e->modifiers, e->time); }
    void keyRelease(KeyReleaseEvent* e) { key("up", e->key, e->character, e->modifiers, e->time); }
    void press(MousePressEvent* e) { button("press", e->button, e->x, e->y, e->time); }
    void release(MouseReleaseEvent* e) { button("release", e->button, e->x, e->y, e->time); }
    void twice(MouseDoubleEvent* e) { button("double", e->button, e->x, e->y, e->time); }
    void move(MouseMoveEvent* e) { lines.push_back("move " + std::to_string(e->x) + "," + std::to_string(e->y)); }
    void wheel(MouseWheelEvent* e) {
        // Deltas are kept as numbers, since halves such as 0.5 are compared exactly and the text
        // line holds just the position.
        wheels.push_back(e->delta);
        lines.push_back("wheel " + std::to_string(e->x) + "," + std::to_string(e->y));
    }
    void close(DisplayCloseEvent* e) {
        lines.push_back("close");
        closedDisplay = e->display;
        closesEndingTheProgram.push_back(e->endProgram);
    }

    // Keeps the order of delivery across all the kinds of event.
    std::vector<std::string> lines;
    // Filled by keys and buttons but not by moves, wheels or closes, so an index here matches one
    // in lines only while none of those came before it.
    std::vector<std::int64_t> times;
    // Filled by key events alone.
    std::vector<std::uint16_t> modifiers;
    std::vector<float> wheels;
    Display* closedDisplay = nullptr;
    std::vector<bool> closesEndingTheProgram;

private:
    // Writes the key code and the character in quotes, which stay empty for character 0: "down 65
    // 'A'" for a letter, "down 16 ''" for Shift.
    void key(const char* what, std::uint8_t code, std::uint8_t character, std::uint16_t mods, std::int64_t time) {
        lines.push_back(std::string(what) + " " + std::to_string(code) + " '" +
                        (character != 0 ? std::string(1, static_cast<char>(character)) : std::string()) + "'");
        modifiers.push_back(mods);
        times.push_back(time);
    }
    void button(const char* what, std::uint8_t b, std::int32_t x, std::int32_t y, std::int64_t time) {
        lines.push_back(std::string(what) + " " + std::to_string(b) + " " + std::to_string(x) + "," +
                        std::to_string(y));
        times.push_back(time);
    }
};

class Win32WindowTest : public testing::Test {
protected:
    Win32WindowTest() {
        // The manager comes first: the display's window registers with it as a device, and the
        // journal connects its handlers to it.
        eventManager().create();
        display = makeRef<RecordingDisplay>();
        journal = std::make_unique<Journal>();
    }
    ~Win32WindowTest() override {
        // Tears down in the opposite order, so the handlers and the window are gone before the
        // manager is reset.
        journal.reset();
        display.reset();
        eventManager().resetForTests();
        Win32Window::resetSharedStateForTests();
        resetKeyStateForTests();
    }

    /// Opens the window on the headless backend at the size and kind.
    void open(std::int32_t kind = Win32Window::kResizable, Point size = Point(800, 600)) {
        // A failed ASSERT leaves this helper only; the calling test carries on after it.
        ASSERT_TRUE(window().create(size, display.get(), kind, true));
        ASSERT_NE(headless(), nullptr);
    }
    Win32Window& window() { return display->window(); }
    platform::HeadlessWindow* headless() { return dynamic_cast<platform::HeadlessWindow*>(window().nativeWindow()); }
    /// One frame of the event manager: the window's messages, then the deliveries.
    void frame() { eventManager().processEvents(); }

    Ref<RecordingDisplay> display;
    std::unique_ptr<Journal> journal;
};

TEST_F(Win32WindowTest, theWindowRegistersAsADeviceAndCarriesTheProgramsTitle) {
    std::vector<EventDevice*> devices;
    eventManager().listDevices(devices);
    // The window is listed as soon as its display exists, although no native window has been
    // opened yet.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], &window());
    EXPECT_FALSE(window().active());

    // The title is held for the whole program and taken up by windows made afterwards.
    Win32Window::setProgramTitle(String("QEL Tactics"));
    Ref<RecordingDisplay> other = makeRef<RecordingDisplay>();
    EXPECT_STREQ(other->window().title().c_str(), "QEL Tactics");
    ASSERT_TRUE(other->window().create(Point(640, 480), other.get(), Win32Window::kFixed, true));
    EXPECT_EQ(other->window().nativeWindow()->title(), "QEL Tactics");
    // Drops the last reference, which ends the display and its window, so the list falls back to
    // one device.
    other.reset();
    devices.clear();
    eventManager().listDevices(devices);
    EXPECT_EQ(devices.size(), 1u) << "a display's end takes its window off the list";
}

TEST_F(Win32WindowTest, creatingShowsTheWindowActiveWithoutRebuildingDuringTheStyleChange) {
    open();
    EXPECT_TRUE(window().active());
    // busy covers the creation and must be off again once create returns. No rebuild may have been
    // asked of the display in between, even though the style change sizes the window.
    EXPECT_FALSE(window().busy());
    EXPECT_TRUE(display->rebuiltFor.empty());
    EXPECT_TRUE(headless()->cursorHidden());
    const Rect client = window().clientRect();
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    EXPECT_FALSE(window().isReal());
}

TEST_F(Win32WindowTest, aRefusedWindowIsFatal) {
    // Lets a fatal error arrive as an exception, so the test can go on and look at the window
    // afterwards.
    testsupport::FatalThrows fatal;
    // A static switch that reaches every headless window, so it is put back right after the call.
    platform::HeadlessWindow::refuseCreate = true;
    EXPECT_THROW(window().create(Point(800, 600), display.get(), Win32Window::kResizable, true),
                 testsupport::FatalError);
    platform::HeadlessWindow::refuseCreate = false;
    // The flag must be cleared even when creation is left by an exception.
    EXPECT_FALSE(window().busy());
}

TEST_F(Win32WindowTest, keysBecomeKeyEventsWithTheModifierWordAndTheMessageTime) {
    open();
    platform::HeadlessWindow& native = *headless();
    native.injectKey(vk::kShift, false, true);
    native.injectKey('A', false, true);
    native.injectKey('A', false, false);
    native.injectKey(vk::kShift, false, false);
    native.injectKey(vk::kEnd, true, true);
    // A second press without a release, as the keyboard's auto-repeat sends it. The low 1 is the
    // message's repeat count.
    native.post(wm::kKeyDown, vk::kEnd, kExt | kPrev | 1);
    // 0x61 is keypad 1, which becomes code 0x91 = 145 with the character '1'. The last member is
    // the message's own time.
    native.post(platform::WindowMessage{wm::kKeyDown, 0x61, 1, 1234});
    frame();
    const std::vector<std::string> expected = {"down 16 ''", "down 65 'A'", "up 65 'A'",   "up 16 ''",
                                               "down 31 ''", "down 31 ''",  "down 145 '1'"};
    EXPECT_EQ(journal->lines, expected);
    ASSERT_EQ(journal->modifiers.size(), expected.size());
    // A held Shift sets two bits: one for either Shift key and one for the side.
    EXPECT_EQ(journal->modifiers[1], keymod::kShift | keymod::kLeftShift);
    // The release of Shift no longer carries the Shift bits: the word shows the state once the key
    // is up.
    EXPECT_EQ(journal->modifiers[3], 0);
    EXPECT_EQ(journal->modifiers[4], keymod::kExtended);
    EXPECT_EQ(journal->modifiers[5], keymod::kExtended | keymod::kAutoRepeat);
    EXPECT_EQ(journal->modifiers[6], 0) << "repeat and extended come from the key alone";
    // The event takes the time of its message, widened by extendTickCount, not the moment of
    // delivery.
    EXPECT_EQ(journal->times[6], extendTickCount(1234));
    // Keypad 1 was pressed and not released, so it still counts as down; the fixture's reset keeps
    // that from the next test.
    EXPECT_TRUE(isKeyDown(0x91));
}

TEST_F(Win32WindowTest, whereTheSystemTypesTheCharactersKeysGiveOnlyTheirPosition) {
    // In this mode a key press reports just its position, and the text comes separately as
    // character messages.
    platform::HeadlessWindow::typesText = true;
    open();
    platform::HeadlessWindow& native = *headless();
    // The key at the US 'Y' on a layout that types 'z' there.
    native.injectKey('Y', false, true);
    // Typed text arrives as a press with key code 0 and the character, and no release follows it.
    native.post(wm::kChar, 'z', 1);
    native.injectKey('Y', false, false);
    native.post(wm::kChar, 0x1b, 1);  // control characters are the keys' own
    native.injectKey(vk::kReturn, false, true);
    native.injectKey(vk::kControl, false, true);
    // With Ctrl held the key does bring its letter along, as no character message supplies one
    // here: 67 with 'c'.
    native.injectKey('C', false, true);
    frame();
    // Static, so it is put back before the checks.
    platform::HeadlessWindow::typesText = false;
    const std::vector<std::string> expected = {"down 89 ''", "down 0 'z'", "up 89 ''",
                                               "down 10 ''", "down 18 ''", "down 67 'c'"};
    EXPECT_EQ(journal->lines, expected);
}

TEST_F(Win32WindowTest, aDoubleClickIsAPressAndADoubleWithTheSameTime) {
    open();
    headless()->injectMouseButton(1, 10, 20, true, 1);
    headless()->injectMouseButton(1, 10, 20, false, 1);
    // One native message that must give two events, a press and then a double, both stamped with
    // 777. Listeners that know only presses therefore still see the second click.
    headless()->post(platform::WindowMessage{wm::kLeftButtonDouble, 0, platform::packPoint(10, 20), 777});
    headless()->injectMouseButton(1, 10, 20, false, 2);
    // Positions left of the window are negative and must keep their sign through the packing: -5
    // may not turn into 65531.
    headless()->post(wm::kMiddleButtonDown, 0, platform::packPoint(-5, 3));
    // The engine counts the right button as 2 and the middle one as 3.
    headless()->post(wm::kRightButtonUp, 0, platform::packPoint(1, 2));
    headless()->post(wm::kMouseMove, 0, platform::packPoint(30, 40));
    frame();
    const std::vector<std::string> expected = {"press 1 10,20",   "release 1 10,20", "press 1 10,20", "double 1 10,20",
                                               "release 1 10,20", "press 3 -5,3",    "release 2 1,2", "move 30,40"};
    EXPECT_EQ(journal->lines, expected);
    ASSERT_GE(journal->times.size(), 4u);
    EXPECT_EQ(journal->times[2], journal->times[3]);
    EXPECT_EQ(journal->times[2], extendTickCount(777));
}

TEST_F(Win32WindowTest, wheelDeltasAreNotchesOf120AtClientPositions) {
    open();
    const Rect client = window().getClientRect();
    // The delta sits in the high half of the word's low 32 bits. Going through the unsigned 16-bit
    // type first keeps a negative delta from filling the bits above: -120 becomes 0xFF88 and then
    // 0xFF880000.
    auto wheelWord = [](std::int16_t delta) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(delta)) << 16;
    };
    // Wheel messages carry screen positions, unlike the other mouse messages, so the client offset
    // is added here and the event must read 5,6 again.
    const std::int64_t at = platform::packPoint(client.left + 5, client.top + 6);
    headless()->post(wm::kMouseWheel, wheelWord(120), at);
    headless()->post(wm::kMouseWheel, wheelWord(-120), at);
    headless()->post(wm::kMouseWheel, wheelWord(60), at);
    // This message holds the whole delta unshifted: -240 / 120 = -2 notches.
    headless()->post(wm::kWheelRoll, static_cast<std::uint32_t>(-240), at);
    frame();
    const std::vector<float> expected = {1.0f, -1.0f, 0.5f, -2.0f};
    EXPECT_EQ(journal->wheels, expected);
    ASSERT_FALSE(journal->lines.empty());
    EXPECT_EQ(journal->lines[0], "wheel 5,6");
}

TEST_F(Win32WindowTest, closingPostsOneQueuedCloseEventAndTheWindowStays) {
    open();
    headless()->close();
    // Polls the window alone. The close event is posted to the queue, and the listeners see it
    // when the manager runs its next frame.
    window().processEvents();
    EXPECT_TRUE(journal->lines.empty()) << "delivered at the next flush, not during the post";
    frame();
    EXPECT_EQ(journal->lines, std::vector<std::string>{"close"});
    EXPECT_EQ(journal->closedDisplay, display.get());
    // Closing is merely a request to the listeners; the window does not destroy itself.
    EXPECT_TRUE(window().hasNativeWindow());
}

TEST_F(Win32WindowTest, aSignalToEndTakesTheCloseButtonsWay) {
    // Replaces handlers of the whole process, which is why the test restores the default ones at
    // its end.
    platform::installCloseSignals();
    open();
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        journal->lines.clear();
        // By default either signal would end the process, so getting past this line already shows
        // that the handler is in place.
        ASSERT_EQ(::raise(signal), 0) << "the process goes on";
        window().processEvents();
        frame();
        EXPECT_EQ(journal->lines, std::vector<std::string>{"close"});
        EXPECT_TRUE(window().hasNativeWindow());
        // A further frame brings no second close, so the request was used up by the first.
        frame();
        EXPECT_EQ(journal->lines.size(), 1u) << "one request, one close";
    }
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

TEST_F(Win32WindowTest, whereNobodySeesTheWindowEveryRequestToEndEndsTheProgram) {
    platform::installCloseSignals();
    // Requests to close outlast a test, so they are cleared here and again at the end.
    platform::resetCloseRequestsForTests();
    open();
    // A headless window is not real. That is the condition under which a request carries the mark
    // to end the program instead of leaving the answer to a user.
    ASSERT_FALSE(window().isReal());
    ASSERT_EQ(::raise(SIGTERM), 0);
    window().processEvents();
    frame();
    EXPECT_EQ(journal->closesEndingTheProgram, std::vector<bool>{true}) << "no screen for anybody to answer";
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    platform::resetCloseRequestsForTests();
}

TEST_F(Win32WindowTest, aMinimisedWindowPostsNoInputAndRebuildsNothing) {
    open();
    headless()->minimise();
    // Input that arrives while the window is minimised is dropped, not kept: after the restore
    // only the B shows up.
    headless()->injectKey('A', false, true);
    headless()->injectMouseButton(1, 1, 1, true, 1);
    headless()->post(wm::kMouseMove, 0, platform::packPoint(3, 3));
    frame();
    EXPECT_FALSE(window().active());
    EXPECT_TRUE(journal->lines.empty());
    EXPECT_TRUE(display->rebuiltFor.empty());
    EXPECT_EQ(window().getClientRect().right - window().getClientRect().left, 800) << "the last real size stays";

    headless()->restore();
    headless()->injectKey('B', false, true);
    frame();
    EXPECT_TRUE(window().active());
    EXPECT_EQ(journal->lines, std::vector<std::string>{"down 66 'b'"});
    // The single rebuild comes from the restore; minimising asked for none.
    EXPECT_EQ(display->rebuiltFor.size(), 1u);
}

TEST_F(Win32WindowTest, aFailedResizeRetriesTheLastGoodSize) {
    open();
    headless()->resizeClient(1024, 768);
    frame();
    ASSERT_EQ(display->rebuiltFor.size(), 1u);
    // The successful rebuild has recorded 1024 by 768 as the size to go back to.
    const Rect good = Win32Window::lastGoodRect();
    EXPECT_EQ(good.right - good.left, 1024);

    testsupport::WarningCapture warnings;
    // The first answer fails the new size, the second accepts the retry.
    display->answers = {false, true};
    headless()->resizeClient(900, 700);
    frame();
    // One rebuild from before plus two now: 900 by 700, then the last good rectangle.
    ASSERT_EQ(display->rebuiltFor.size(), 3u);
    EXPECT_EQ(display->rebuiltFor[1].right - display->rebuiltFor[1].left, 900);
    EXPECT_EQ(display->rebuiltFor[2], good);
    // The window works on with the good rectangle, although the native client area measures 900 by
    // 700.
    EXPECT_EQ(window().clientRect(), good);
    EXPECT_TRUE(warnings.contains("recreateBuffers failed - retry last good size"));
    EXPECT_FALSE(warnings.contains("utterly"));

    // Now the retry fails as well, which brings the count to five and the stronger warning.
    display->answers = {false, false};
    headless()->resizeClient(850, 650);
    frame();
    ASSERT_EQ(display->rebuiltFor.size(), 5u);
    EXPECT_TRUE(warnings.contains("recreateBuffers utterly failed"));
    EXPECT_EQ(window().clientRect().right - window().clientRect().left, 850) << "the measured size comes back";
    // A failed size never replaces the last good one.
    EXPECT_EQ(Win32Window::lastGoodRect(), good);
}

TEST_F(Win32WindowTest, withoutALastGoodSizeAFailedResizeOnlyWarns) {
    // Opening alone records no good size, since it rebuilds nothing. The failed resize therefore
    // has nothing to go back to and makes a single attempt.
    open();
    testsupport::WarningCapture warnings;
    display->answers = {false};
    headless()->resizeClient(900, 700);
    frame();
    EXPECT_EQ(display->rebuiltFor.size(), 1u);
    EXPECT_TRUE(warnings.contains("retry last good size"));
}

TEST_F(Win32WindowTest, paintPresentsWhenWindowedAndNotInFullScreen) {
    open();
    headless()->invalidate();
    headless()->post(wm::kEraseBackground, 0, 0);
    frame();
    // One present for the paint and one for the erased background.
    EXPECT_EQ(display->presents, 2);

    ASSERT_TRUE(window().setStyle(Point(1024, 768), Win32Window::kFullScreen));
    headless()->invalidate();
    frame();
    EXPECT_EQ(display->presents, 2);
    // A result of 1 tells the system that the background has been dealt with, so it paints nothing
    // over the full-screen picture.
    EXPECT_EQ(window().handleMessage({wm::kEraseBackground, 0, 0, 0}, 0), 1);
}

TEST_F(Win32WindowTest, fullScreenActivationRebuildsAndAFailureIsFatal) {
    open(Win32Window::kFullScreen, Point(1024, 768));
    // A wParam of 0 means the program loses activation, 1 that it gains it.
    headless()->post(wm::kActivateApp, 0, 0);
    frame();
    EXPECT_FALSE(window().active());
    headless()->post(wm::kActivateApp, 1, 0);
    frame();
    EXPECT_TRUE(window().active());
    // The rebuild belongs to coming back; losing activation asks for none.
    EXPECT_EQ(display->rebuiltFor.size(), 1u);

    testsupport::FatalThrows fatal;
    // A windowed resize that fails only warns, but full screen cannot go on without its buffers.
    display->answers = {false};
    EXPECT_THROW(window().handleMessage({wm::kActivateApp, 1, 0, 0}, 0), testsupport::FatalError);
}

TEST_F(Win32WindowTest, aSystemMenuSuspendsFullScreenUntilAltIsReleased) {
    open(Win32Window::kFullScreen, Point(1024, 768));
    // Stands for a system menu taking over. The window suspends itself and asks the display once
    // to flip to the surface GDI draws on, so that the menu can be seen.
    headless()->post(wm::kCancelMode, 0, 0);
    frame();
    EXPECT_TRUE(window().menuSuspended());
    EXPECT_EQ(window().suspendCount(), 1);
    EXPECT_EQ(display->flips, 1);
    EXPECT_FALSE(window().active());

    // The release of Alt ends the suspension: the count returns to 0, the window is active again
    // and the picture is presented once.
    headless()->post(wm::kSysKeyUp, vk::kMenu, kPrev | wm::kKeyTransitionUp | 1);
    frame();
    EXPECT_FALSE(window().menuSuspended());
    EXPECT_EQ(window().suspendCount(), 0);
    EXPECT_TRUE(window().active());
    EXPECT_EQ(display->presents, 1);
    // The release still reaches the listeners as a key event; 20 is 0x14, left Alt.
    EXPECT_EQ(journal->lines, std::vector<std::string>{"up 20 ''"});

    // A resume without a matching suspend must leave the count at 0, or the next suspension would
    // not take hold.
    window().suspend(false);
    EXPECT_EQ(window().suspendCount(), 0) << "never below 0";
}

TEST_F(Win32WindowTest, systemCommandsAreRefusedOnlyInFullScreen) {
    open();
    // 0 lets the command go on to the system's own handling, 1 swallows it.
    EXPECT_EQ(window().handleMessage({wm::kSysCommand, wm::kCommandMove, 0, 0}, 0), 0);
    EXPECT_EQ(window().handleMessage({wm::kSysCommand, wm::kCommandKeyMenu, 0, 0}, 0), 0);
    ASSERT_TRUE(window().setStyle(Point(800, 600), Win32Window::kFullScreen));
    EXPECT_EQ(window().handleMessage({wm::kSysCommand, wm::kCommandMove, 0, 0}, 0), 1);
    EXPECT_EQ(window().handleMessage({wm::kSysCommand, wm::kCommandScreenSave, 0, 0}, 0), 1);
    // The key menu is let through even in full screen.
    EXPECT_EQ(window().handleMessage({wm::kSysCommand, wm::kCommandKeyMenu, 0, 0}, 0), 0);
    // Over the client area in full screen the window answers for the cursor itself, so the system
    // does not set its own.
    EXPECT_EQ(window().handleMessage({wm::kSetCursor, 0, wm::kHitClient, 0}, 0), 1);
}

TEST_F(Win32WindowTest, withoutANativeWindowNothingIsPolled) {
    // The display's window exists from the start, so polling has to cope with a missing native
    // window both before it is opened and after it is destroyed.
    EXPECT_FALSE(window().processEvents());
    open();
    window().destroyNativeWindow();
    EXPECT_FALSE(window().hasNativeWindow());
    EXPECT_FALSE(window().processEvents());
}

}  // namespace
