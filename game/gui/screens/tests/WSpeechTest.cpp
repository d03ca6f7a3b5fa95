// The speech window as the player meets it: what it shows and offers, what
// its buttons open, and what it puts back when it closes.
#include <gtest/gtest.h>

#include "common/WQELButton.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "script/Conditions.h"

namespace {

/// A character of the mission whose trades the test sets.
class SpeechPartner : public worldtest::TestUnit {
public:
    // The three answers read plain fields, so a test can change the partner's trades between two
    // windows without making a new character.
    bool canBarter() override { return barters; }
    bool canGamble() override { return gambles; }
    bool isRecruitMaster() override { return recruits; }
    bool barters = false;
    bool gambles = false;
    bool recruits = false;
};

// Adds two characters to the fixture's own unit: the partner belongs to player 2 and is the one
// spoken with, the mate belongs to player 1 and gives the selection tests a second character who
// can be marked or made current.
class SpeechTest : public gamemaintest::GameMainTest {
protected:
    SpeechTest() {
        partner = worldtest::TestUnit::create<SpeechPartner>(Vector3(40.0f, 0.0f, 40.0f));
        worldtest::give(*world, partner, 2);
        mate = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 10.0f));
        worldtest::give(*world, mate, 1);
    }

    /// What the window offers: gamble, barter, recruit.
    static std::vector<bool> offered(const WSpeech& window) {
        // The order here is gamble, barter, recruit, and the expected lists in the tests must keep
        // to it.
        return {window.gambleButton->isVisible(), window.barterButton->isVisible(), window.recruitButton->isVisible()};
    }

    Style style;
    SpeechPartner* partner = nullptr;
    worldtest::TestUnit* mate = nullptr;
};

// Each row opens a fresh window with the partner's trades, the mode and the two handles set first,
// then compares the three buttons, the text and the portrait. The text must show in every row,
// even when no button does.
TEST_F(SpeechTest, itOffersWhatThePartnerAllowsAndNothingInMultiplayerOrWithAStaleParty) {
    struct OfferCase {
        const char* label;
        bool barters, gambles, recruits;
        bool multiplayer;
        bool staleTalker;
        bool stalePartner;
        // Ordered as offered() returns it, not as the flags above: the trader's flags begin true,
        // false, false for barter, gamble, recruit, yet its shown list is false, true, false.
        std::vector<bool> shown;
    };
    const std::vector<OfferCase> cases = {
        {"a trader", true, false, false, false, false, false, {false, true, false}},
        {"a gambler", false, true, false, false, false, false, {true, false, false}},
        {"all three", true, true, true, false, false, false, {true, true, true}},
        {"nothing to offer", false, false, false, false, false, false, {false, false, false}},
        {"multiplayer", true, true, true, true, false, false, {false, false, false}},
        {"a stale talker", true, true, true, false, true, false, {false, false, false}},
        {"a stale partner", true, true, true, false, false, true, {false, false, false}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.label);
        partner->barters = c.barters;
        partner->gambles = c.gambles;
        partner->recruits = c.recruits;
        world->multiplayer = c.multiplayer ? 1 : 0;
        // A stale handle keeps the real index but carries 999 as its second part, so it points at
        // an occupied place without matching the entity there. This differs from a null handle,
        // which names no place at all.
        const EntityHandle talker = c.staleTalker ? EntityHandle{unit->getHandle().index, 999} : unit->getHandle();
        const EntityHandle other =
            c.stalePartner ? EntityHandle{partner->getHandle().index, 999} : partner->getHandle();
        auto* window = new WSpeech(main);
        // The pause is taken by making the window, before any speech is set, so a window that
        // never receives a speech still has to give it back.
        EXPECT_EQ(world->pauseCount, 1);
        window->setSpeech(String("Well met."), talker, other);
        EXPECT_EQ(offered(*window), c.shown);
        EXPECT_EQ(window->text, String("Well met."));
        // A stale partner leaves the portrait with a null handle, while a stale talker costs only
        // the buttons: the partner's portrait is still shown.
        EXPECT_EQ(window->portrait->getEntity(), c.stalePartner ? EntityHandle() : partner->getHandle());
        // Only the "all three" row gets in here. The other rows with both trades expect no barter
        // button, so there is no overlap to check.
        if (c.barters && c.recruits && c.shown[1]) {
            EXPECT_EQ(window->recruitButton->rect(), window->barterButton->rect()) << "one place";
            bool recruitAbove = false;
            // Later siblings lie above earlier ones, so walking next() from the barter button must
            // meet the recruit button. As both share one rectangle, this order decides which of
            // them the player sees and presses.
            for (WWindow* above = window->barterButton->next(); above != nullptr; above = above->next())
                recruitAbove = recruitAbove || above == window->recruitButton;
            EXPECT_TRUE(recruitAbove) << "the recruit button lies above";
        }
        window->close(16);
        // The window is only released by the flush, so the pause count is read after it and the
        // next row starts again from zero.
        manager.flushDeletes();
        EXPECT_EQ(world->pauseCount, 0);
    }
    world->multiplayer = 0;
}

TEST_F(SpeechTest, theWindowSpansTheScreenOverTheBarLosingItsLeftEdgeAt800AndStretchingAt1024) {
    partner->barters = partner->gambles = true;
    // 904 wide: on 800 its first 104 pixels go; on 1024 its blank band grows by
    // 120, or the bar showed beside it.
    for (const std::int32_t screenWidth : {1024, 800}) {
        SCOPED_TRACE(screenWidth);
        // The size is set before the dialogue opens, so the window is laid out for that width from
        // the start.
        manager.setSize(Point(screenWidth, 768));
        main->openDialogue(unit->getHandle(), partner->getHandle(), String("Trade?"));
        ASSERT_NE(main->speech, nullptr);
        WSpeech& window = *main->speech;
        EXPECT_EQ(window.screenOrigin().x, 0);
        EXPECT_EQ(window.width(), screenWidth);
        const Rect bar = main->gameBar->rect();
        EXPECT_GE(window.rect().bottom - window.rect().top, bar.height()) << "the bar's rows lie under it";
        // The portrait, the text and the buttons keep their places from the frame's right edge.
        EXPECT_EQ(window.width() - window.barterButton->rect().left, 904 - WSpeech::kButtonX);
        // The portrait's left edge is 145 in the 904 wide frame, 759 from the right. That puts it
        // at 41 on 800 and at 265 on 1024.
        EXPECT_EQ(window.width() - window.portrait->rect().left, 904 - 145);
        // Taking 104 pixels off the left could push a child below zero, and widening could leave
        // one past the right edge, so each child is checked against the window's final width.
        for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
            EXPECT_GE(child->rect().left, 0);
            EXPECT_LE(child->rect().right, window.width());
        }
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
    }
    manager.setSize(Point(800, 600));
}

TEST_F(SpeechTest, closingPutsBackTheSelectionTheCurrentCharacterAndTheCamera) {
    select(true);
    world->players[1].currentEntity = mate->getHandle();
    main->worldView->centreOn(Vector3(20.0f, 0.0f, 20.0f));
    // Kept before the dialogue opens, because opening it moves the view to the partner.
    const Vector3 camera = main->worldView->viewCentre();
    main->openDialogue(unit->getHandle(), partner->getHandle(), String("Halt!"));
    ASSERT_NE(main->speech, nullptr);
    EXPECT_EQ(world->pauseCount, 1);
    EXPECT_NE(partner->mapFlags & MapObject::kMarked, 0);
    // The player changes the selection behind the window; the view went to the partner.
    select(false);
    // With the mate marked as well as the unit unmarked, closing has to replace the selection.
    // Merely marking the old members again would leave the mate marked and fail below.
    mate->mapFlags |= MapObject::kMarked;
    world->players[1].currentEntity = partner->getHandle();

    ConditionGUIOpen speaking;
    speaking.gui = "Speech";
    EXPECT_TRUE(speaking.test());
    main->speech->onDone(nullptr);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "done returns to the game view";
    // The condition turns false before the flush, so scripts see the window as closed while its
    // deletion is still waiting.
    EXPECT_FALSE(speaking.test());
    EXPECT_EQ(partner->mapFlags & MapObject::kMarked, 0) << "the partner is no longer marked";
    EXPECT_NE(unit->mapFlags & MapObject::kMarked, 0) << "the selection is back";
    EXPECT_EQ(mate->mapFlags & MapObject::kMarked, 0);
    EXPECT_EQ(world->players[1].currentEntity, mate->getHandle()) << "and the current character";
    // The view is still on its way at this point, so the test compares the glide's target and not
    // the present centre.
    EXPECT_TRUE(main->worldView->isGliding());
    EXPECT_EQ(main->worldView->glideTarget(), camera) << "the view glides back";
    manager.flushDeletes();
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(SpeechTest, theButtonsOpenBarterGambleAndRecruitForThePartner) {
    struct ButtonCase {
        const char* label;
        void (*press)(WSpeech&);
        std::int32_t opens;
    };
    partner->barters = partner->gambles = partner->recruits = true;
    // Plain functions, not member pointers: the sanitizer's type check misreads a call through one.
    const ButtonCase cases[] = {
        {"barter", [](WSpeech& window) { window.onBarter(nullptr); }, InGameWindow::kBarter},
        {"gamble", [](WSpeech& window) { window.onGamble(nullptr); }, InGameWindow::kGamble},
        {"recruit", [](WSpeech& window) { window.onRecruit(nullptr); }, InGameWindow::kRecruit},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Opening barter ends the recording, so the flag is put back for every row and none starts
        // with what the row before left.
        client.recordingStopped = false;
        select(true);
        // The complement is computed as an int, so it is cast back to the width of the flags.
        // After this only the unit is marked when the dialogue opens.
        mate->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
        main->openDialogue(unit->getHandle(), partner->getHandle(), String("Trade?"));
        ASSERT_NE(main->speech, nullptr);
        // Unmarked behind the window, so that finding the unit marked after the press proves that
        // leaving by a button restores the selection just as done does.
        select(false);
        c.press(*main->speech);
        EXPECT_EQ(main->currentWindowId(), c.opens);
        EXPECT_EQ(main->speech, nullptr) << "the speech window has closed";
        EXPECT_NE(unit->mapFlags & MapObject::kMarked, 0) << "the selection is back";
        if (c.opens == InGameWindow::kRecruit) {
            EXPECT_EQ(main->recruiter, partner->getHandle());
        } else {
            ASSERT_NE(main->barter, nullptr);
            EXPECT_EQ(main->barterTrader(), partner->getHandle());
            // Barter and gamble share one screen and differ in its mode, 1 for gambling and 0 for
            // barter. Recruiting uses no barter screen and records the partner as the recruiter
            // instead.
            EXPECT_EQ(main->barter->mode, c.opens == InGameWindow::kGamble ? 1 : 0);
        }
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        EXPECT_EQ(world->pauseCount, 0) << "every pause given back";
    }
}

}  // namespace
