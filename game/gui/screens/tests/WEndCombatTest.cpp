/*
 * Checks the turn panel in the corner of the game view: where it stands, whose turn it announces,
 * its clock and wait bar, the commands its buttons queue and how its lettering lies on the
 * artwork. Most tests set the turn mode, turn groups and players in the world and then call tick,
 * through which the panel takes them over before its state is read. Button tests read the result
 * from the client's command queue, which has to be emptied between cases. Drawing tests paint into
 * an image or a recording context and measure pixels or text cells. Texts, images and fonts come
 * from shared stores, so they must be in place before a panel is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WEndCombat.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"
#include "game/world/TurnGroup.h"

namespace {

/// Notes the cell of each text drawn, in its font: where a line's letters may reach.
class CellRecorder : public DrawContext {
public:
    // There is no image behind this context, as drawText only takes notes. The wide bounds leave
    // room for cells that start left of or above the button.
    CellRecorder() : DrawContext(nullptr, Rect(-1000, -1000, 1000, 1000)) {}
    void drawText(Point at, Font* font, const String& text, const Rect*) override {
        // A missing font or an empty text leaves no cell, so the number of cells is the number of
        // lines that show letters.
        if (font != nullptr && !text.empty())
            cells.push_back(Rect(at.x, at.y, at.x + font->textSize(text).x, at.y + font->getHeight()));
    }
    std::vector<Rect> cells;
};

// Tests work on a panel of their own, built over plain pictures of known size, so that positions
// can be worked out by hand.
class EndCombatPanelTest : public gamemaintest::GameMainTest {
protected:
    EndCombatPanelTest() {
        // The language table is shared between tests. It is reset before filling so that only
        // these texts count, and again in the destructor so that none of them stay behind.
        Language::resetForTests();
        const char* const texts[][2] = {{"misc_yourturn", "Your turn"},
                                        {"misc_otherturn", "Waiting for"},
                                        {"misc_computer", "Computer's turn"},
                                        {"misc_end", "END"},
                                        {"misc_turn", "TURN"},
                                        {"misc_scombat", "COMBAT"}};
        for (const auto& t : texts) Language::interfaceTexts.insert(String(t[0]), String(t[1]));
        files.set("gui/back/end_turn.zar", controltest::zarImage(Point(120, 44)));
        files.set("gui/back/other_turn.zar", controltest::zarImage(Point(120, 44)));
        files.set("gui/btn/endtrn_up.zar", controltest::zarImage(Point(36, 20)));
        files.set("gui/btn/endtrn_dn.zar", controltest::zarImage(Point(36, 20)));
        // Built after the texts and images exist; the main window's own stays hidden behind.
        panel = new WEndCombat(main->worldView, client);
        world->players[2].name = String("Ivo");
    }
    ~EndCombatPanelTest() override { Language::resetForTests(); }

    /// One turn group per unit, the given one acting.
    void turnGroupsOf(const std::vector<worldtest::TestUnit*>& units, std::size_t acting) {
        // Rebuilds the list from nothing, so a unit's place in the argument is its group's index
        // and acting points into the same order. Any turn started earlier is lost with the old
        // groups, and the panel notices the change only at its next tick.
        world->turnGroups.clear();
        for (worldtest::TestUnit* u : units) world->turnGroups.emplace_back(u->getHandle(), EntityHandle());
        world->currentTurnGroup = static_cast<std::uint16_t>(acting);
    }
    // Every rival stands on the same spot, as these tests ask only which player owns the acting
    // unit.
    worldtest::TestUnit* rival(int player) {
        auto* u = worldtest::TestUnit::create(Vector3(30.0f, 0.0f, 30.0f));
        worldtest::give(*world, u, player);
        return u;
    }
    // Reads the opcodes in queue order and leaves the queue as it is, so commands from an earlier
    // case stay until clearQueue runs.
    std::vector<std::uint8_t> opcodes() const {
        std::vector<std::uint8_t> found;
        for (const NetCommand& c : client.commandQueue()) found.push_back(c.opcode);
        return found;
    }
    // The client hands out its queue as const, hence the cast to empty it.
    void clearQueue() { const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear(); }

    WEndCombat* panel = nullptr;
};

TEST_F(EndCombatPanelTest, showsOnlyInTurnModeAtTheViewsBottomRightAlsoAfterAResize) {
    WGameWorld* view = main->worldView;
    world->turnMode = 0;
    panel->tick();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->width(), 120);

    for (const Point size : {Point(800, 472), Point(640, 380)}) {
        // The panel moves at the tick after the resize. For 800 by 472 its corner goes to 800 -
        // 120 = 680 and 472 - 44 = 428; for 640 by 380 to 520 and 336.
        view->setSize(size);
        world->turnMode = 1;
        panel->tick();
        EXPECT_TRUE(panel->isVisible()) << size.x;
        EXPECT_EQ(panel->topLeft(), Point(size.x - 120, size.y - 44)) << size.x;
    }
    world->turnMode = 0;
    panel->tick();
    EXPECT_FALSE(panel->isVisible());
}

// The game's window changes size (a new display mode): the view follows it,
// so the panel and its buttons stay inside the window at its bottom-right,
// on the bar's top edge.
TEST_F(EndCombatPanelTest, afterTheWindowChangesSizeThePanelLiesInsideItsBottomRightCorner) {
    // Gives a window's place in screen coordinates, so that the panel, its buttons and the game
    // bar can be compared although they have different parents. Right and bottom are one past the
    // last pixel.
    const auto onScreen = [](const WWindow* w) {
        const Point at = w->screenOrigin();
        return Rect(at.x, at.y, at.x + w->width(), at.y + w->height());
    };
    // The sizes go down, up and down again, so a panel that followed the window in only one
    // direction would fail.
    for (const Point size : {Point(1024, 768), Point(800, 600), Point(1024, 768), Point(640, 480)}) {
        manager.setSize(size);
        world->turnMode = 1;
        panel->tick();
        ASSERT_TRUE(panel->isVisible()) << size.x;
        const Rect window(0, 0, size.x, size.y);
        const Rect shown = onScreen(panel);
        // A rectangle cut to the window equals itself only if no part of it lies outside.
        EXPECT_EQ(shown.intersected(window), shown) << size.x << ": the panel lies past the window";
        EXPECT_EQ(shown.right, size.x) << size.x;
        EXPECT_EQ(shown.bottom, onScreen(main->gameBar).top) << size.x << ": it stands on the bar";
        for (const WWindow* button :
             {static_cast<const WWindow*>(panel->endTurnButton), static_cast<const WWindow*>(panel->endCombatButton)}) {
            const Rect place = onScreen(button);
            EXPECT_EQ(place.intersected(window), place) << size.x;
        }
        EXPECT_EQ(main->worldView->rect(), Rect(0, 0, size.x, size.y - main->gameBar->height())) << size.x;
    }
}

TEST_F(EndCombatPanelTest, theLookFollowsWhoseTurnItIs) {
    // The acting group decides the look: index 0 is the player's own unit, 1 a human rival and 2 a
    // computer side. The own turn comes round again at the end to show that the buttons return
    // after being hidden.
    worldtest::TestUnit* human = rival(2);
    worldtest::TestUnit* computer = rival(0);
    world->players[2].setHuman();
    world->players[0].setComputer();
    world->turnMode = 2;
    struct Case {
        const char* name;
        std::size_t acting;
        bool own;
        std::string otherText;
    } const cases[] = {
        {"own", 0, true, ""},
        {"a human rival", 1, false, "Waiting for: Ivo"},
        {"a computer side", 2, false, "Computer's turn"},
        {"own again", 0, true, ""},
    };
    for (const Case& c : cases) {
        turnGroupsOf({unit, human, computer}, c.acting);
        panel->tick();
        EXPECT_EQ(panel->isOwnTurn, c.own) << c.name;
        EXPECT_EQ(panel->endTurnButton->isVisible(), c.own) << c.name;
        EXPECT_EQ(panel->endCombatButton->isVisible(), c.own) << c.name;
        EXPECT_EQ(panel->ownTurnText->isVisible(), c.own) << c.name;
        EXPECT_EQ(panel->otherTurnText->isVisible(), !c.own) << c.name;
        // On the own turn this text is hidden, so its content isn't compared.
        if (!c.own) {
            EXPECT_EQ(std::string(panel->otherTurnText->text().c_str()), c.otherText) << c.name;
        }
    }
    // The panel adds the colon to the stored "Your turn"; for a human rival it adds a colon and
    // the player's name, while the computer's text stands as it is.
    EXPECT_EQ(std::string(panel->ownTurnText->text().c_str()), "Your turn:");
}

TEST_F(EndCombatPanelTest, theTimerShowsMinutesAndSecondsOnlyUnderATimeLimit) {
    struct Clock {
        float seconds;
        const char* shown;
    } const clocks[] = {{0.0f, "0:00"},   {75.9f, "1:15"}, {600.0f, "10:00"},
                        {59.99f, "0:59"}, {-3.0f, "0:00"}, {std::numeric_limits<float>::infinity(), "0:00"}};
    // Fractions are dropped and not rounded: 75.9 seconds is one minute and 15, and 59.99 stays at
    // 0:59. Negative and infinite times both read 0:00, and minutes carry no leading zero.
    for (const Clock& c : clocks)
        EXPECT_EQ(std::string(WEndCombat::clockText(c.seconds).c_str()), c.shown) << c.seconds;

    worldtest::TestUnit* other = rival(2);
    world->turnMode = 1;
    world->nextTickTime = 100.0f;
    struct Case {
        const char* name;
        std::uint8_t multiplayer;
        bool limitOn;
        bool shown;
    } const cases[] = {
        {"single player", 0, true, false},
        {"no limit", 1, false, false},
        {"multiplayer with a limit", 1, true, true},
    };
    for (const Case& c : cases) {
        world->multiplayer = c.multiplayer;
        world->gameSettings.turnTimeLimitOn = c.limitOn;
        world->gameSettings.turnTimeLimit = 120;
        turnGroupsOf({unit, other}, 0);
        // Has to follow turnGroupsOf, which replaces the groups. With the turn begun at 24.1 and
        // the world at 100, 75.9 of the 120 seconds are gone; the 44.1 left show as 0:44.
        world->turnGroups[0].startTurn(24.1f);
        panel->tick();
        EXPECT_EQ(panel->timerText->isVisible(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(std::string(panel->timerText->text().c_str()), "0:44") << c.name;
        }
    }
}

TEST_F(EndCombatPanelTest, theWaitBarIsEmptyWithOneGroupAndStaysInsideItsRectangle) {
    world->turnMode = 1;
    worldtest::TestUnit* other = rival(2);
    turnGroupsOf({other}, 0);
    panel->tick();
    EXPECT_EQ(panel->barLength(), 0) << "fewer than two groups";

    const std::int32_t span = panel->progressRect.right - panel->progressRect.left;
    // The bar's rectangle is ten pixels narrower than the 120-pixel panel.
    EXPECT_EQ(span, 110);
    // The bar fills as the waiting fraction falls: 1 gives 0, 0.5 gives 55 and 0 the full 110.
    // Fractions outside 0 to 1 are held to the nearer end, and a fraction that is not a number
    // gives an empty bar.
    struct Case {
        float fraction;
        std::int32_t length;
    } const cases[] = {{1.0f, 0},     {0.0f, span}, {0.5f, span / 2},
                       {-4.0f, span}, {7.0f, 0},    {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        // The world still has a single group here, yet barLength follows the fraction. The zero
        // above therefore came from the value waitFraction held after the tick, not from barLength
        // counting groups. No tick runs in between, so the value set is the one used.
        panel->waitFraction = c.fraction;
        EXPECT_EQ(panel->barLength(), c.length) << c.fraction;
    }
}

TEST_F(EndCombatPanelTest, theButtonsQueueForTheTurnEntityOnlyOnTheLocalPlayersTurn) {
    worldtest::TestUnit* other = rival(2);
    struct Case {
        const char* name;
        std::int32_t turnMode;
        std::size_t acting;
        std::vector<std::uint8_t> queued;
    } const cases[] = {
        {"own turn", 1, 0, {WEndCombat::kEndTurnOpcode, WEndCombat::kEndCombatOpcode}},
        {"own turn, group mode", 2, 0, {WEndCombat::kEndTurnOpcode, WEndCombat::kEndCombatOpcode}},
        {"the rival's turn", 1, 1, {}},
        {"outside turn mode", 0, 0, {}},
    };
    for (const Case& c : cases) {
        world->turnMode = c.turnMode;
        turnGroupsOf({unit, other}, c.acting);
        clearQueue();
        // The handlers are called directly and no tick runs between cases, so they must judge the
        // turn from the world as it stands at the call; hidden buttons alone would not stop them.
        panel->onEndTurn(nullptr);
        panel->onEndCombat(nullptr);
        EXPECT_EQ(opcodes(), c.queued) << c.name;
        // Each queued command names the acting unit by its handle's index. Where nothing was
        // queued, the loop has nothing to check.
        for (const NetCommand& sent : client.commandQueue()) EXPECT_EQ(sent.actor, unit->getHandle().index) << c.name;
    }
}

TEST_F(EndCombatPanelTest, bothButtonsReadEndOverTheirOwnSecondLineAndTheyAreWired) {
    EXPECT_EQ(std::string(panel->endTurnButton->label().c_str()), "END");
    EXPECT_EQ(std::string(panel->endCombatButton->label().c_str()), "END");
    EXPECT_EQ(std::string(panel->endTurnButton->secondLine.c_str()), "TURN");
    EXPECT_EQ(std::string(panel->endCombatButton->secondLine.c_str()), "COMBAT");
    // The buttons are 36 wide, so the first covers columns 39 to 74 and the second starts at 78,
    // three pixels further on. It ends at 114, six short of the panel's right edge.
    EXPECT_EQ(panel->endTurnButton->topLeft(), Point(39, 21));
    EXPECT_EQ(panel->endCombatButton->topLeft(), Point(78, 21));

    // A real click on END TURN goes through the button's callback.
    world->turnMode = 1;
    worldtest::TestUnit* other = rival(2);
    turnGroupsOf({unit, other}, 0);
    panel->tick();
    // The main window has a panel of its own in the same corner, so this one is raised to make
    // sure the click lands on it.
    panel->bringToFront();
    clearQueue();
    const Point origin = panel->endTurnButton->screenOrigin();
    click(Point(origin.x + 5, origin.y + 5));
    flush();
    EXPECT_EQ(opcodes(), std::vector<std::uint8_t>{WEndCombat::kEndTurnOpcode});

    // Beside the buttons the panel takes the press: the view, where the same
    // press starts a selection band, never sees it.
    const Point corner = panel->screenOrigin();
    // This press is the counterpart: 30 pixels left of the panel the view does start a band, which
    // gives the missing band in the next press its meaning.
    press(Point(corner.x - 30, corner.y + 40));
    EXPECT_TRUE(main->worldView->isBandDragging()) << "the view beside the panel";
    release(Point(corner.x - 30, corner.y + 40));
    flush();
    // Drops whatever the click on the view may have queued, so the final check concerns only the
    // press on the panel.
    clearQueue();
    // Four pixels in from the left lies well before the first button at 39, so the panel itself
    // gets this press.
    press(Point(corner.x + 4, corner.y + 40));
    EXPECT_FALSE(main->worldView->isBandDragging());
    release(Point(corner.x + 4, corner.y + 40));
    flush();
    EXPECT_TRUE(opcodes().empty());
}

TEST_F(EndCombatPanelTest, theButtonsTwoLinesShiftThreePixelsLeftWhilePressed) {
    Ref<Style> style = makeRef<Style>();
    auto* font = new controltest::FakeFont();
    style->font_lite = font;  // the style owns it
    auto* button = new WEndButton(main->worldView, Point(0, 0), EventCallback(), String("END"), String("TURN"));
    button->setStyle(style.get());
    button->setFont(font);
    Ref<Image32> canvas = makeRef<Image32>(Point(100, 60));
    DrawContext context(canvas.get(), Rect(0, 0, 100, 60));

    button->draw(context);
    ASSERT_EQ(font->drawn.size(), 2u);
    // Copied because the font's own list is cleared before the pressed drawing, which is then
    // compared with this one line by line.
    const std::vector<controltest::FakeFont::Drawn> up = font->drawn;
    EXPECT_EQ(up[0].text, "END");
    EXPECT_EQ(up[1].text, "TURN");
    EXPECT_GT(up[1].pen.y, up[0].pen.y) << "the second line under the label";

    font->drawn.clear();
    button->onMousePress(Point(2, 2), 1, 0);
    ASSERT_TRUE(button->isPressed());
    button->draw(context);
    ASSERT_EQ(font->drawn.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(font->drawn[i].pen.x, up[i].pen.x - 3) << up[i].text;
        EXPECT_EQ(font->drawn[i].pen.y, up[i].pen.y) << up[i].text;
    }
    // Letting go far outside the button ends the press without making it a click.
    button->onMouseRelease(Point(200, 200), 1, 0);
    // Deleted by hand while the style and its font still exist, since the button uses both.
    delete button;
}

TEST_F(EndCombatPanelTest, theButtonsLinesLieOnTheirFacesClearOfThePanelsEdgeInTheStarterArt) {
    delete panel;
    // The plain pictures from the fixture are still cached under the same names; without this the
    // new panel would get them instead of the starter files.
    imageFormatManager().cache().clear();
    for (const char* name : {"gui/back/end_turn.zar", "gui/back/other_turn.zar", "gui/btn/endtrn_up.zar",
                             "gui/btn/endtrn_dn.zar", "gui/font/small.zar"})
        useStarterFile(name);
    fontManager().clear();
    AntiFont* lite = fontManager().getFont(String("font_lite"), -1, String("gui/font/small.zar"));
    ASSERT_NE(lite, nullptr);
    // The font manager and the style both hold this font. The style releases a reference of its
    // own, so one is added here to keep the manager's count intact.
    lite->retain();
    Ref<Style> look = makeRef<Style>();
    look->font_lite = lite;  // the style keeps its own reference
    panel = new WEndCombat(main->worldView, client);
    for (WEndButton* button : {panel->endTurnButton, panel->endCombatButton}) {
        SCOPED_TRACE(button->secondLine.c_str());
        button->setStyle(look.get());
        button->setFont(lite);
        // Room below the face shows where the lines would run past it.
        const Point size(button->width(), button->height() * 2);
        // Finds the box around all fully white, opaque pixels, which is where the letters are.
        // Unlike the screen rectangles above, its right and bottom are the last inked column and
        // row themselves.
        const auto inkDrawn = [&] {
            Ref<Image32> canvas = makeRef<Image32>(size);
            DrawContext context(canvas.get(), Rect(0, 0, size.x, size.y));
            button->draw(context);
            // Starts inside out so that the first white pixel sets all four sides. If none is
            // found, bottom stays at -1, which the check on ink.bottom catches.
            Rect found(size.x, size.y, -1, -1);
            for (std::int32_t y = 0; y < size.y; ++y) {
                for (std::int32_t x = 0; x < size.x; ++x) {
                    if (canvas->getPixel(Point(x, y)) != Color(255, 255, 255, 255)) continue;
                    found = Rect(std::min(found.left, x), std::min(found.top, y), std::max(found.right, x),
                                 std::max(found.bottom, y));
                }
            }
            return found;
        };
        // Where a face is drawn (its picture may leave columns clear), the
        // letters keep two pixels of plate beside its frame on either side,
        // also while the button is held and they move left.
        const auto expectClearOfTheFace = [&](const Rect& ink, Image* face) {
            // A failed ASSERT leaves only this lambda, and the test carries on after it. It stands
            // before the lock, so an early exit never leaves the face locked.
            ASSERT_NE(face, nullptr);
            face->lock();
            std::int32_t faceLeft = face->width(), faceRight = -1;
            // Looks along the middle row for the first and last columns that are not fully clear.
            // If they are 0 and 35, the ink must lie within 3 to 32: one pixel of frame and two of
            // plate on each side.
            for (std::int32_t x = 0; x < face->width(); ++x) {
                if (face->getPixel(Point(x, face->height() / 2)).a == 0) continue;
                faceLeft = std::min(faceLeft, x);
                faceRight = std::max(faceRight, x);
            }
            face->unlock();
            EXPECT_GE(ink.left, faceLeft + 3);
            EXPECT_LE(ink.right, faceRight - 3);
        };
        // Each line's cell in its font lies on the plate inside the face's frame, held or not.
        const auto expectCellsOnThePlate = [&] {
            // A new recorder for each call, as cells only ever add up and exactly two are
            // expected.
            CellRecorder cells;
            button->draw(cells);
            const std::vector<Rect> plate = button->drawnFrames();
            ASSERT_EQ(plate.size(), 1u);
            ASSERT_EQ(cells.cells.size(), 2u);
            for (const Rect& cell : cells.cells) EXPECT_EQ(cell.intersected(plate[0]), cell) << button->isPressed();
        };
        expectCellsOnThePlate();
        button->onMousePress(Point(2, 2), 1, 0);
        ASSERT_TRUE(button->isPressed());
        expectCellsOnThePlate();
        expectClearOfTheFace(inkDrawn(), button->downImage());
        // The held state is measured first; this release, outside the button, returns it to its
        // raised look for the checks below.
        button->onMouseRelease(Point(200, 200), 1, 0);
        const Rect ink = inkDrawn();
        ASSERT_GE(ink.bottom, 0) << "the lines are drawn in white";
        // The face's frame is a pixel wide: the letters keep a pixel more inside it.
        EXPECT_GE(ink.left, 2);
        // The last column is width - 1 and belongs to the frame, the one before it is kept free,
        // so ink may reach width - 3. On a button 36 wide that allows columns 2 to 33.
        EXPECT_LE(ink.right, button->width() - 3);
        expectClearOfTheFace(ink, button->upImage());
        // The canvas is twice as tall as the button, so a line running off the face would be seen
        // here and not cut away.
        EXPECT_LE(ink.bottom, button->height() - 3) << "the second line lies on the button's face";
        EXPECT_LE(button->topLeft().y + button->height(), panel->height() - 2) << "inside the panel's frame";
        EXPECT_LE(button->topLeft().x + button->width(), panel->width() - 2);
    }
    // Empties the shared font manager, so the starter font isn't handed to a later test that asks
    // for the same name.
    fontManager().clear();
}

/// The panel over the starter data's backgrounds.
class StarterEndCombatPanelTest : public gamemaintest::GameMainTest {
protected:
    StarterEndCombatPanelTest() {
        // The files are set here, before the test body builds its panel, so that panel loads the
        // starter backgrounds.
        for (const char* name : {"gui/back/end_turn.zar", "gui/back/other_turn.zar"}) useStarterFile(name);
    }
};

// The starter panel stands in the view's corner, its right edge on the
// window's: the outline there shows as bright as on the left, or the player
// reads the frame as cut off by the window.
TEST_F(StarterEndCombatPanelTest, theOutlineShowsOnEverySide) {
    auto* panel = new WEndCombat(main->worldView, client);
    ASSERT_EQ(panel->width(), 120) << "the starter picture";
    for (const bool own : {true, false}) {
        // Both fields are set directly and no tick follows, so they hold until the drawing. A
        // fraction of 1 makes the wait bar zero long and keeps it out of the picture.
        panel->isOwnTurn = own;
        panel->waitFraction = 1.0f;
        // A new image for each look, so nothing from the other background can show through.
        Image32 drawn(Point(panel->width(), panel->height()));
        DrawContext context(&drawn, Rect(0, 0, panel->width(), panel->height()));
        panel->draw(context);
        const std::int32_t right = panel->width() - 1;
        const std::int32_t bottom = panel->height() - 1;
        // The middle of the left edge serves as the reference colour. It must itself be bright, or
        // four equally dark edges would pass the comparison.
        const Color outline = drawn.getPixel(Point(0, bottom / 2));
        EXPECT_GT(outline.g, 200) << own << ": the left edge is the bright outline";
        // The right edge is sampled twice, at mid height and one row below the top, so an outline
        // that shows on only part of that side is found.
        for (const Point edge : {Point(right, bottom / 2), Point(right, 1), Point(panel->width() / 2, bottom),
                                 Point(panel->width() / 2, 0)}) {
            const Color seen = drawn.getPixel(edge);
            EXPECT_TRUE(seen.r == outline.r && seen.g == outline.g && seen.b == outline.b)
                << own << " at " << edge.x << "," << edge.y;
        }
    }
}

}  // namespace
