// The status icons over the game view: the single selected unit's effects in
// red from the top left, wrapping to x 0; its notices in yellow above the
// bar; a click opens the character screen, the briefings or ends sneaking.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/Language.h"
#include "engine/event/EventManager.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WEffectButton.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/viewer/WKavdex.h"

namespace {

/// A unit whose every status query answers from a set of key words.
class StatusUnit : public worldtest::TestUnit {
public:
    // Each query ignores its bool argument and looks up one word in the set, so a word that is
    // absent answers false. The spellings "unconcious" and "withdrawl" must stay as they are,
    // because the tests compare the same words with the keys the window collects.
    bool isPoisoned() override { return has("poisoned"); }
    bool isRadiated() override { return has("radiated"); }
    bool isUnconscious() override { return has("unconcious"); }
    bool isBlinded(bool) override { return has("blind"); }
    bool isImmobile(bool) override { return has("immobile"); }
    bool isConcussed(bool) override { return has("concussed"); }
    bool isStunned(bool) override { return has("stunned"); }
    bool isEncumbered() override { return has("encumbered"); }
    bool isWinded(bool) override { return has("winded"); }
    bool isRightLegCrippled(bool) override { return has("crippled"); }
    bool isAddicted() override { return has("addicted"); }
    bool isOverdosed() override { return has("overdosed"); }
    bool isInWithdrawal() override { return has("withdrawl"); }
    bool isFullyBandaged() override { return has("bandaged"); }
    bool isSneaking() override { return has("sneak"); }
    // The level-up flag is rewritten from the words at each call, so a value put straight into
    // status.goneUpLevel would not survive the next query.
    ActorStatus& getStatus() override {
        status.goneUpLevel = has("levelup") ? 1 : 0;
        return status;
    }

    bool has(const char* word) const { return words.count(word) != 0; }
    std::set<std::string> words;
    // Backs the reference that getStatus returns, so it has to live as long as the unit does.
    ActorStatus status;
};

using Words = std::vector<std::string>;

// Converts the engine's strings to std::string, keeping their order, so a key list can be compared
// with a list of plain literals.
Words wordsOf(const std::vector<String>& keys) {
    Words words;
    for (const String& key : keys) words.emplace_back(key.c_str());
    return words;
}

// The size of the test picture and so of an icon laid out with it; the expected positions below
// follow from these numbers.
constexpr Point kIconSize{100, 20};

Point topLeftOf(const WWindow* window) { return Point(window->rect().left, window->rect().top); }

// Adds one selected unit to the main window fixture. A test sets the unit's words and then calls
// updateStatusIcons, since changing the words alone tells the window nothing.
class StatusIconsTest : public gamemaintest::GameMainTest {
protected:
    // The unit is given to player 1 and marked selected before any test body runs. Only "poisoned"
    // and "levelup" get a display name here, so label checks are limited to those two.
    StatusIconsTest() {
        status = worldtest::TestUnit::create<StatusUnit>(Vector3(12.0f, 0.0f, 12.0f));
        worldtest::give(*world, status, 1);
        selectStatusUnit(true);
        Language::gameTexts.insert(String("name_poisoned"), String("Poisoned"));
        Language::gameTexts.insert(String("desc_poisoned"), String("Losing health to poison"));
        Language::gameTexts.insert(String("name_levelup"), String("Level up"));
    }
    // The texts and the remembered state of WKavdex are static and would otherwise carry over into
    // the next test.
    ~StatusIconsTest() override {
        Language::gameTexts.clear();
        WKavdex::resetForTests();
    }
    // Changes only the kMarked bit and leaves the other map flags alone. The cast is needed
    // because ~ widens its operand to int.
    void selectStatusUnit(bool on) {
        if (on)
            status->mapFlags |= MapObject::kMarked;
        else
            status->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    }
    /// The icons as created with the warning box present.
    void giveIconsTheirPicture() {
        // The picture has to be registered before setImage asks for it by name; the name passed
        // there leaves out the .zar ending.
        files.set("gui/back/warningbox.zar", controltest::zarImage(kIconSize));
        for (WEffectButton* icon : main->effectIcons) icon->setImage(String("gui/back/warningbox"));
        for (WEffectButton* icon : main->noticeIcons) icon->setImage(String("gui/back/warningbox"));
    }
    // Skips hidden icons, so the result is what the player would see, in the order of the icon
    // list.
    static Words shownNames(const std::vector<WEffectButton*>& icons) {
        Words names;
        for (WEffectButton* icon : icons)
            if (icon->isVisible()) names.emplace_back(icon->name.c_str());
        return names;
    }
    // Presses five pixels inside the icon's top left corner, then flushes so that the effects of
    // the click have arrived when the caller checks them. The icon must already have been laid out
    // by updateStatusIcons.
    void clickIcon(WEffectButton* icon) {
        const Point at(icon->rect().left + 5, icon->rect().top + 5);
        click(at);
        flush();
    }

    StatusUnit* status = nullptr;
};

TEST_F(StatusIconsTest, theSelectedUnitsEffectsAndNoticesShowInTableOrder) {
    struct Case {
        const char* label;
        Words words;
        bool bothSelected;
        bool newObjective;
        Words effects;
        Words notices;
    };
    // The words go into a set, so their order in a case carries no meaning: {"crippled",
    // "poisoned"} is expected back as poisoned, then crippled. Being unconscious suppresses
    // "immobile", and with two units selected neither list has entries, even with a new objective
    // pending.
    const Case cases[] = {
        {"nothing wrong", {}, false, false, {}, {}},
        {"poisoned and crippled", {"crippled", "poisoned"}, false, false, {"poisoned", "crippled"}, {}},
        {"unconscious and unable to move", {"unconcious", "immobile"}, false, false, {"unconcious"}, {}},
        {"unable to move while awake", {"immobile"}, false, false, {"immobile"}, {}},
        {"two units selected", {"poisoned", "sneak"}, true, true, {}, {}},
        {"every effect",
         {"poisoned", "radiated", "unconcious", "blind", "concussed", "stunned", "encumbered", "winded", "crippled",
          "addicted", "overdosed", "withdrawl", "bandaged"},
         false,
         false,
         {"poisoned", "radiated", "unconcious", "blind", "concussed", "stunned", "encumbered", "winded", "crippled",
          "addicted", "overdosed", "withdrawl", "bandaged"},
         {}},
        {"sneaking with a level up and a new objective",
         {"sneak", "levelup"},
         false,
         true,
         {},
         {"levelup", "sneak", "objectiveComplete"}},
    };
    giveIconsTheirPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same unit and window serve every case, so each pass also shows that keys and icons
        // of the previous case are gone.
        status->words = std::set<std::string>(c.words.begin(), c.words.end());
        select(c.bothSelected);
        world->kavdexPending = c.newObjective ? 1 : 0;
        main->updateStatusIcons();
        EXPECT_EQ(wordsOf(main->effectKeys), c.effects);
        EXPECT_EQ(wordsOf(main->noticeKeys), c.notices);
        // Counting the visible icons catches a spare one left showing from a case with more
        // effects.
        std::size_t shownEffects = 0;
        for (WEffectButton* icon : main->effectIcons) shownEffects += icon->isVisible() ? 1 : 0;
        EXPECT_EQ(shownEffects, c.effects.size());
    }
    // Only two notice icons exist: the new objective is the one left out.
    EXPECT_EQ(shownNames(main->noticeIcons), (Words{"levelup", "sneak"}));
    world->kavdexPending = 0;
}

TEST_F(StatusIconsTest, effectsWrapToXZeroAndNoticesSitJustAboveTheBar) {
    giveIconsTheirPicture();
    // Eight effects, one more than a row holds, plus one notice, which must not take a place among
    // the red icons.
    status->words = {"poisoned",   "radiated", "blind",    "concussed", "stunned",
                     "encumbered", "winded",   "crippled", "levelup"};
    main->updateStatusIcons();
    ASSERT_EQ(main->effectKeys.size(), 8u);
    // 800 wide, icons 100 wide from x 1: seven fit in the first row.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(topLeftOf(main->effectIcons[i]), Point(1 + 100 * static_cast<std::int32_t>(i), 1)) << i;
    // An eighth icon in the first row would span x 701 to 801, past the width of 800. It therefore
    // moves down by one icon height, to y 21.
    EXPECT_EQ(topLeftOf(main->effectIcons[7]), Point(0, 1 + kIconSize.y)) << "the second row starts at x 0";
    // The ninth icon has no effect to show.
    EXPECT_FALSE(main->effectIcons[8]->isVisible());
    EXPECT_STREQ(main->effectIcons[0]->label().c_str(), "Poisoned");
    EXPECT_STREQ(main->effectIcons[0]->helpText.c_str(), "Losing health to poison");
    // Red, lifted toward white until it reads.
    const ColorVector effect = main->effectIcons[0]->textColor();
    // Full red with equal green and blue below it is what mixing pure red with white gives.
    EXPECT_EQ(effect.r, 1.0f);
    EXPECT_GT(effect.r, effect.g);
    EXPECT_EQ(effect.g, effect.b);
    EXPECT_GE(readablecolour::luminance(Style::toColor(effect)), readablecolour::kLeastLuminance - 0.01f);
    // The notices are placed from the bar upward: the bottom edge lies one pixel above the bar's
    // top and the top edge 20 pixels higher, with the same left margin of 1 as the effects.
    const std::int32_t barTop = main->height() - main->gameBar->height();
    EXPECT_EQ(main->noticeIcons[0]->rect(), Rect(1, barTop - kIconSize.y - 1, 101, barTop - 1));
    EXPECT_STREQ(main->noticeIcons[0]->label().c_str(), "Level up");
    EXPECT_EQ(main->noticeIcons[0]->textColor(), ColorVector(1.0f, 1.0f, 0.0f));
}

// Without a picture the keys are still collected, but no icon is given a place: all keep the empty
// rectangle at -100, outside the window.
TEST_F(StatusIconsTest, withoutTheWarningBoxTheIconsKeepTheirFirstRectangle) {
    status->words = {"poisoned", "sneak"};
    main->updateStatusIcons();
    EXPECT_EQ(wordsOf(main->effectKeys), Words{"poisoned"});
    for (WEffectButton* icon : main->effectIcons) EXPECT_EQ(icon->rect(), Rect(-100, -100, -100, -100));
    for (WEffectButton* icon : main->noticeIcons) EXPECT_EQ(icon->rect(), Rect(-100, -100, -100, -100));
}

TEST_F(StatusIconsTest, aRedIconTogglesTheCharacterScreen) {
    // A plain window takes the place of the character screen, so the test depends only on which
    // window id is current.
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle, std::int32_t) {
        return new WWindow(parent, Rect(0, 0, 100, 100));
    };
    giveIconsTheirPicture();
    status->words = {"poisoned"};
    main->updateStatusIcons();
    clickIcon(main->effectIcons[0]);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kCharacter);
    clickIcon(main->effectIcons[0]);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "a second click returns to the game";
}

TEST_F(StatusIconsTest, aWindowOpenedOverTheIconsHidesThemUntilItCloses) {
    // A screen as wide and high as the view, as the character and recruit screens are.
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle, std::int32_t) {
        // Large enough to lie over both the effects at the top and the notices above the bar.
        return new WWindow(parent, Rect(0, 0, 800, 500));
    };
    giveIconsTheirPicture();
    status->words = {"poisoned", "sneak"};
    main->updateStatusIcons();
    ASSERT_TRUE(main->effectIcons[0]->isVisible());
    ASSERT_TRUE(main->noticeIcons[0]->isVisible());
    // updateStatusIcons is not called again from here on, so openWindow itself has to bring about
    // both the hiding and the return of the icons.
    main->openWindow(InGameWindow::kCharacter);
    EXPECT_FALSE(main->effectIcons[0]->isVisible()) << "under the screen, where it could take no click";
    EXPECT_FALSE(main->noticeIcons[0]->isVisible());
    main->openWindow(InGameWindow::kGameView);
    EXPECT_TRUE(main->effectIcons[0]->isVisible()) << "back over the game view";
    EXPECT_TRUE(main->noticeIcons[0]->isVisible());
}

TEST_F(StatusIconsTest, theSneakNoticeEndsSneakingAndTheObjectiveNoticeOpensTheBriefings) {
    giveIconsTheirPicture();
    status->words = {"sneak"};
    // With no level up among the words, sneaking takes the first notice icon and the new objective
    // the second; the clicks below rely on that order.
    world->kavdexPending = 1;
    main->updateStatusIcons();
    ASSERT_EQ(shownNames(main->noticeIcons), (Words{"sneak", "objectiveComplete"}));
    // The queue is exposed only as const. Emptying it through the cast makes the command from the
    // click the sole entry, at index 0.
    const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear();
    clickIcon(main->noticeIcons[0]);
    ASSERT_EQ(client.commandQueue().size(), 1u);
    const NetCommand& command = client.commandQueue()[0];
    EXPECT_EQ(command.opcode, 22);
    // The command names the unit as its actor, has a null target and carries the index of the
    // sneak skill as its value.
    EXPECT_EQ(command.actor, status->getHandle().index);
    EXPECT_TRUE(command.target.isNull());
    EXPECT_EQ(command.value(), static_cast<std::uint32_t>(Skills::findIndex(String("sneak"))));
    // Ending sneaking opens no window, unlike the objective notice clicked next.
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);

    // Starts from an entry other than 0, so the 0 expected below proves that the click reset the
    // selection.
    WKavdex::remembered().selectedEntry = 4;
    clickIcon(main->noticeIcons[1]);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kWristComputer);
    EXPECT_EQ(WKavdex::remembered().page, WKavdex::kBriefingsPage);
    EXPECT_EQ(WKavdex::remembered().showingList, 1);
    EXPECT_EQ(WKavdex::remembered().selectedEntry, 0);
    main->openWindow(InGameWindow::kGameView);
    world->kavdexPending = 0;
}

}  // namespace
