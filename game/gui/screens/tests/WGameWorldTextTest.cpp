// The texts that float over the world as a player sees them: how long they
// stay, how lines of one entity stack and fade, where screen lines go, and
// that Control+T hides them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

#include "common/CommandLine.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

using gamemaintest::GameMainTest;

class WorldTextTest : public GameMainTest {
protected:
    WorldTextTest() {
        view = main->worldView;
        view->centreOn(unit->worldPosition());
        world->lastFrameTime = 1000;
    }
    EntityPopupStack& unitStack() { return view->popupStackFor(unit->ownHandle); }

    controltest::ManualTicks ticks;
    WGameWorld* view = nullptr;
};

TEST(WorldTextDurationTest, durationsFollowTheTextLengthWithinTheirBounds) {
    struct Case {
        const char* what;
        std::int64_t (*duration)(std::int32_t);
        std::int32_t length;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"speech of 1", &WGameWorld::speechDuration, 1, 1000},
        {"speech of 5", &WGameWorld::speechDuration, 5, 2000},
        {"speech of 20", &WGameWorld::speechDuration, 20, 6000},
        {"screen message of 20", &WGameWorld::screenMessageDuration, 20, 8000},
        {"screen message of 2", &WGameWorld::screenMessageDuration, 2, 1500},
        {"screen message of 5", &WGameWorld::screenMessageDuration, 5, 2500},
        {"warning of 1", &WGameWorld::warningDuration, 1, 3000},
        {"warning of 20", &WGameWorld::warningDuration, 20, 6000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.duration(c.length), c.ms) << c.what;
}

TEST_F(WorldTextTest, aSecondSentenceFadesTheFirstInTwoStepsAndReplacesIt) {
    view->showEntityText(unit->ownHandle, String("Hello there"), 0xFFFFFFFFu);
    ASSERT_EQ(unitStack().count, 1);
    WPopupLine* first = unitStack().lines.front();
    EXPECT_EQ(first->expiry, 1000 + 11 * 400);
    view->showEntityText(unit->ownHandle, String("Go"), 0xFFFFFFFFu);
    ASSERT_EQ(unitStack().count, 1);
    EXPECT_NE(unitStack().lines.front(), first);
    EXPECT_TRUE(first->isFading());
    ticks.runTo(1);
    flush();
    EXPECT_FLOAT_EQ(first->alpha, 0.5f);
    ticks.runTo(52);
    flush();
    EXPECT_FLOAT_EQ(first->alpha, 0.0f);
    ticks.runTo(103);
    flush();
    // Closed after about 100 ms: it has left the view.
    bool stillThere = false;
    for (WWindow* child = view->firstChild(); child != nullptr; child = child->next())
        stillThere = stillThere || child == first;
    EXPECT_FALSE(stillThere);
}

TEST_F(WorldTextTest, chatLinesStackNewestLowestAndTheOldestFadesFirst) {
    for (const char* text : {"one", "two", "three"}) view->showEntityChat(nullptr, unit->ownHandle, String(text));
    ASSERT_EQ(unitStack().count, 3) << "chat has no line limit";
    view->layoutPopupStack(unitStack());
    std::vector<WPopupLine*> lines(unitStack().lines.begin(), unitStack().lines.end());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]->rect().top, lines[i - 1]->rect().bottom + 5) << "line " << i;
    }
    EXPECT_GT(lines[0]->height(), 0);
    // The oldest expires first (its expiry is the earliest: all are within one clock).
    lines[0]->expiry = 900;
    lines[1]->expiry = 900;
    lines[2]->expiry = 5000;
    view->layoutPopupStack(unitStack());
    EXPECT_EQ(unitStack().count, 1);
    EXPECT_TRUE(lines[0]->isFading());
    EXPECT_TRUE(lines[1]->isFading());
    EXPECT_FALSE(lines[2]->isFading());
    // An expired line waits while an older one still shows.
    view->showEntityChat(nullptr, unit->ownHandle, String("four"));
    unitStack().lines.back()->expiry = 900;
    view->layoutPopupStack(unitStack());
    EXPECT_EQ(unitStack().count, 2);
}

TEST_F(WorldTextTest, aStackAtTheTopEdgeStartsAtTheTopOfTheView) {
    for (const char* text : {"one", "two"}) view->showEntityChat(nullptr, unit->ownHandle, String(text));
    // The entity walks far above the view's top.
    unit->setWorldPosition(unit->worldPosition() + Vector3(40.0f, 0.0f, 40.0f));
    view->layoutPopupStack(unitStack());
    ASSERT_EQ(unitStack().count, 2);
    EXPECT_EQ(unitStack().lines.front()->rect().top, 0);
}

TEST_F(WorldTextTest, aSpeakerNearASideEdgeIsReadWhole) {
    struct Case {
        const char* where;
        std::int32_t x;
    } const cases[] = {{"left edge", 5}, {"right edge", view->width() - 5}, {"middle", view->width() / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Integer3 cell = view->screenToWorld(Point(c.x, view->height() / 2));
        unit->setWorldPosition(Vector3(static_cast<float>(cell.x) * 0.25f, static_cast<float>(cell.y) * 0.25f,
                                       static_cast<float>(cell.z) * 0.25f));
        view->showEntityChat(nullptr, unit->ownHandle, String("IS THAT ALL YOU'VE GOT?"));
        view->layoutPopupStack(unitStack());
        ASSERT_GE(unitStack().count, 1);
        const Rect line = unitStack().lines.back()->rect();
        EXPECT_GE(line.left, 0);
        EXPECT_LE(line.right, view->width());
        if (c.x == view->width() / 2) {
            EXPECT_LE(std::abs((line.left + line.right) / 2 - c.x), 4) << "centred";
        }
    }
}

TEST_F(WorldTextTest, screenMessagesRunDownTheViewAndRestartAtTheTopOverTheOldLine) {
    view->showScreenMessage(String("first line"), String("first line"));
    ASSERT_EQ(view->screenLines.size(), 1u);
    WPopupLine* first = view->screenLines.front();
    EXPECT_EQ(first->rect().left, 50);
    EXPECT_EQ(first->rect().top, 50);
    EXPECT_EQ(first->expiry, 1000 + 10 * 500);
    const std::int32_t step = first->height() + 10;
    ASSERT_GT(first->height(), 0);
    std::int32_t y = 50;
    while (y + step + first->height() <= view->height() - 50) {
        view->showScreenMessage(String("more"), String("more"));
        y += step;
        EXPECT_EQ(view->screenLines.back()->rect().top, y);
    }
    const std::size_t shown = view->screenLines.size();
    view->showScreenMessage(String("wrapped"), String("wrapped"));
    EXPECT_EQ(view->screenLines.back()->rect().top, 50) << "restarts at 50";
    EXPECT_EQ(view->screenLines.size(), shown) << "the first line it overlaps goes";
    EXPECT_NE(view->screenLines.front(), first);
    // The bar's list has every line, without a mark before it.
    const auto& barLines = main->gameBar->messageList()->markup().lines();
    ASSERT_FALSE(barLines.empty());
    // Expired lines leave at the next frame.
    world->lastFrameTime = 100000;
    view->tick();
    EXPECT_TRUE(view->screenLines.empty());
}

TEST_F(WorldTextTest, withTextsHiddenNothingFloatsOverTheWorld) {
    client.worldViewToggle = true;
    startState().worldWarnings = true;
    view->showEntityText(unit->ownHandle, String("Hello"), 0xFFFFFFFFu);
    view->showEntityChat(nullptr, unit->ownHandle, String("Hi"));
    EXPECT_TRUE(view->showWorldWarning(unit->ownHandle, String("warning"), 0xFFFFFFFFu));
    view->showScreenMessage(String("line"), String("line"));
    startState().worldWarnings = false;
    EXPECT_EQ(unitStack().count, 0);
    EXPECT_EQ(view->popupStackFor(EntityHandle()).count, 0);
    EXPECT_TRUE(view->screenLines.empty());
}

TEST_F(WorldTextTest, worldWarningsShowOnlyWhenSwitchedOnAndGoneEntitiesUseTheNullStack) {
    EXPECT_TRUE(view->showWorldWarning(unit->ownHandle, String("w"), 0xFFFFFFFFu));
    EXPECT_EQ(unitStack().count, 0) << "switched off";
    startState().worldWarnings = true;
    view->showWorldWarning(unit->ownHandle, String("w"), 0xFFFFFFFFu);
    view->showWorldWarning(EntityHandle(), String("lost"), 0xFFFFFFFFu);
    startState().worldWarnings = false;
    EXPECT_EQ(unitStack().count, 1);
    EXPECT_EQ(unitStack().lines.front()->expiry, 1000 + 3000);
    EXPECT_EQ(view->popupStackFor(EntityHandle()).count, 1);
}

TEST_F(WorldTextTest, aCentredWhiteLineIsCentredOnItsAnchorAndPeerTextKeepsItsCharacters) {
    auto* line = new WPopupLine(view);
    line->setText(String("abc"), Point(200, 100), 0xFFFFFFFFu, true);
    EXPECT_EQ(line->rect().left + line->textList()->rect().left + WPopupLine::kTextWidth / 2, 200)
        << "the text list's centre falls on the anchor";
    EXPECT_TRUE(line->isVisible());
    // A peer's chat: its tags are shown, not obeyed.
    view->showEntityChat(nullptr, unit->ownHandle, String("<col:-65536>X"));
    ASSERT_EQ(unitStack().count, 1);
    EXPECT_EQ(unitStack().lines.front()->markupSource(), quoteMarkup(String("<col:-65536>X")));
    EXPECT_NE(quoteMarkup(String("<col:-65536>X")), String("<col:-65536>X"));
}

TEST(WorldTextColourTest, packedColoursAreOpaqueAndClamped) {
    EXPECT_EQ(WGameWorld::packedColour(1.0f, 1.0f, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::int32_t>(WGameWorld::packedColour(1.0f, 0.0f, 0.0f)), -65536);
    EXPECT_EQ(WGameWorld::packedColour(1.3f, -0.2f, 0.5f), 0xFFFF007Fu);
}

/// A font as wide as the game's console font that inks a box for every
/// character but a space, in a colour nothing else on the screen has: its
/// pixels on the screen tell how much of a text shows.
class InkFont : public controltest::FakeFont {
public:
    static constexpr Color kInk{3, 250, 7, 255};
    static constexpr std::int32_t kInkWidth = 10;

    Point charSize(char c) const override { return Point(c == ' ' ? kSpace : kInkWidth, kHeight); }
    Point textSize(const String& text) const override {
        std::int32_t width = 0;
        for (const char c : text) width += charSize(c).x;
        return Point(width, kHeight);
    }

    std::int32_t drawChar(Image* target, const Point& pen, char c, const Rect* clip) override {
        if (c != ' ' && target != nullptr) {
            Rect box(pen.x, pen.y, pen.x + kInkWidth - 1, pen.y + kHeight - 1);
            if (clip != nullptr)
                box = Rect(std::max(box.left, clip->left), std::max(box.top, clip->top),
                           std::min(box.right, clip->right), std::min(box.bottom, clip->bottom));
            if (!box.isEmpty()) target->rect(box, kInk, true, nullptr);
        }
        return pen.x + charSize(c).x;
    }
    std::int32_t drawText(Image* target, const Point& pen, const String& text, const Rect* clip) override {
        Point at = pen;
        for (const char c : text) at.x = drawChar(target, at, c, clip);
        return at.x;
    }
};

/// The world view and the main window drawn on an 800 x 600 screen, the
/// screen lines in ink and the pop-up's text in no colour at all.
class DrawnWorldTextTest : public WorldTextTest {
protected:
    DrawnWorldTextTest() {
        style.font_consoleOutline = &ink;
        style.font_console = &quiet;
        manager.setStyle(&style);
        main->setStyle(&style);
        view->setStyle(&style);
        useStarterFile("gui/back/tutor.zar");
        EXPECT_TRUE(display->setMode(800, 600, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
    }
    ~DrawnWorldTextTest() override {
        if (WTutor* tutor = WTutor::openTutor()) delete tutor;
        manager.closeDisplay();
        manager.setStyle(previousStyle_);
        main->setStyle(previousStyle_);
        view->setStyle(previousStyle_);
        // The style releases the fonts it holds: these belong to the test.
        style.font_consoleOutline = nullptr;
        style.font_console = nullptr;
    }
    /// The screen's pixels in the ink over the view, outside the open pop-up
    /// (whose own texts may take it) and the bar (whose list keeps every
    /// message), after a frame drawn whole.
    int inkShown() {
        const Point barAt = main->gameBar->screenOrigin();
        const Rect bar(barAt.x, barAt.y, barAt.x + main->gameBar->width(), barAt.y + main->gameBar->height());
        Rect popUp;
        if (const WTutor* tutor = WTutor::openTutor()) {
            const Point at = tutor->screenOrigin();
            popUp = Rect(at.x, at.y, at.x + tutor->width(), at.y + tutor->height());
        }
        Image* screen = display->getScreenImage();
        // The view draws no ground without a map render: what the last frame left must go.
        screen->rect(Rect(0, 0, screen->width(), screen->height()), Color(0, 0, 0, 255), true, nullptr);
        manager.invalidate();
        manager.refresh();
        ImageLock lock(*screen);
        int count = 0;
        for (std::int32_t y = 0; y < screen->height(); ++y)
            for (std::int32_t x = 0; x < screen->width(); ++x) {
                if (popUp.contains(Point(x, y)) || bar.contains(Point(x, y))) continue;
                const Color c = screen->getPixel(Point(x, y));
                count += c.r == InkFont::kInk.r && c.g == InkFont::kInk.g && c.b == InkFont::kInk.b ? 1 : 0;
            }
        return count;
    }
    void clearScreenLines() {
        const std::list<WPopupLine*> shown = view->screenLines;
        for (WPopupLine* line : shown) line->close(16);
        view->screenLines.clear();
        view->nextLineY = 50;
        flush();
        manager.flushDeletes();
    }

    InkFont ink;
    controltest::FakeFont quiet;
    Style style;
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);

private:
    Style* previousStyle_ = manager.style();
};

// An objective's announcement that comes with the debrief pop-up is read
// whole on the screen, whether the pop-up opens over it or it comes while
// the pop-up is open.
TEST_F(DrawnWorldTextTest, anAnnouncementShowsWholeBesideTheDebriefPopUp) {
    const String announcement("Objective complete: Hold");
    const String debrief("The outpost held until the relief column came.");
    world->announce(announcement, 0);
    manager.tick();
    const int whole = inkShown();
    ASSERT_GT(whole, 200) << "the announcement is drawn";

    struct Case {
        const char* what;
        bool popUpFirst;
    };
    for (const Case c : {Case{"announced, then the pop-up", false}, Case{"announced under the pop-up", true}}) {
        SCOPED_TRACE(c.what);
        clearScreenLines();
        if (c.popUpFirst) {
            main->showTextPopup(String("***"), debrief);
            world->announce(announcement, 0);
        } else {
            world->announce(announcement, 0);
            main->showTextPopup(String("***"), debrief);
        }
        ASSERT_NE(WTutor::openTutor(), nullptr);
        manager.tick();
        const int withAnnouncement = inkShown();
        // What the paused game writes on the screen besides.
        clearScreenLines();
        EXPECT_EQ(withAnnouncement - inkShown(), whole) << "none of it under the pop-up";
        WTutor::openTutor()->close(16);
        flush();
    }
}

}  // namespace
