/*
 * Checks a squad member's tab: its hit point bar, tooltip, cut name, flashes and overwatch colour,
 * and what a click on a member does. The fixture makes a member, a fake font and a tab. A test
 * changes the member's public fields, ticks the tab so that it takes them over, draws it into a
 * small picture and compares pixels, texts or fields. The click test goes past the tab to
 * squadMemberClicked and looks at the marks, the armed state and the client's command queue. The
 * last two tests draw with the starter data's look instead of the fake one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEntity.h"
#include "engine/style/DefaultStyle.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

/// A squad member with hit points and a hand.
class TabMember : public worldtest::TestUnit {
public:
    // Hands out the field itself, so hit points written to status are what the tab reads on its
    // next tick.
    ActorStatus& getStatus() override { return status; }
    // Hand 0 is also what getCurrentHand answers, so hand0 is the item in use; another hand gives
    // an empty handle.
    EntityHandle getHandItem(std::int32_t hand) override { return hand == 0 ? hand0 : EntityHandle(); }
    std::int32_t getCurrentHand() override { return 0; }
    bool isStanding() override { return true; }

    ActorStatus status;
    // Stays empty until the click test puts its kit here to serve as the armed item.
    EntityHandle hand0;
};

/// A brain holding a sentry accuracy.
class TabBrain : public worldtest::TestUnit {
public:
    // 70 lies in the band from 66 to 94, which is why the overwatch tab is expected in 220, 182,
    // 0.
    std::int32_t getSentryAccuracy() override { return 70; }
};

// Holds the tab, the member it shows and the style it draws with. The language tables are static
// and outlast a test, so they are reset on the way in and on the way out. The member is kept as a
// bare pointer and is not deleted here; the tab is.
class SquadTabTest : public gamemaintest::GameMainTest {
protected:
    SquadTabTest() : style(makeRef<Style>()) {
        Language::resetForTests();
        // Filled with the name, hit points, maximum and slot. The slot is printed counting from
        // one, so the tab made below with index 2 reads "slot 3".
        Language::helpTexts.insert(String("squadmember"), String("%s: %d/%d HP, slot %d"));
        Language::helpTexts.insert(String("squadmember_dead"), String("%s has fallen"));
        // One fake font reached two ways: the style draws with it, and the font pointer lets a
        // test read back what was drawn.
        style->font_normal = font = new controltest::FakeFont();
        style->color_qelText = ColorVector(0.4f, 0.4f, 0.4f);
        member = worldtest::TestUnit::create<TabMember>(Vector3(30.0f, 0.0f, 30.0f));
        member->displayName = "Ada";
        member->attributes.derived[Derived::MaxHitPoints] = 30;
        member->status.hitPoints = 30;
        worldtest::give(*world, member, 1);
        tab = new WSquadMember(&manager, Rect(236, 0, 316, 30), 2);
        tab->setStyle(style.get());
        // The tab knows its member by handle, so a test that changes the member through its
        // pointer still needs a tick before the tab shows it.
        tab->member = member->getHandle();
    }
    ~SquadTabTest() override {
        // This body runs before the base fixture is torn down, so the tab goes while the manager
        // it was given still exists.
        delete tab;
        Language::resetForTests();
    }

    /// Ticks and draws the tab; the name's drawn colour and text.
    void drawTab() {
        // Ticking comes first because it brings the member's changes into the tab; drawing alone
        // would show the old state.
        tab->tick();
        picture = std::make_unique<Image32>(Point(80, 30));
        DrawContext context(picture.get(), Rect(0, 0, 80, 30));
        // Emptied just before drawing, so drawn.front() is the first text of this pass and not one
        // left by an earlier pass.
        font->drawn.clear();
        tab->draw(context);
    }
    /// The lit pixels of the bar's middle row (not selected: offset 1, 1).
    std::int32_t drawnBarLength() const {
        std::int32_t n = 0;
        // A pixel counts as lit when it differs from wholly zero, whatever its colour, so red,
        // orange and green bars are measured alike.
        for (std::int32_t x = 0; x < 80; ++x) n += picture->getPixel(Point(x, 22)) != Color(0, 0, 0, 0) ? 1 : 0;
        return n;
    }
    // The client hands out its queue as const, so the cast is what lets a test empty it. Without
    // that, the checks for a queue of exactly one command would also count the clicks before.
    void clearQueue() { const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear(); }
    // Being selected is nothing more than the mark bit in mapFlags, which tests also set and clear
    // by hand.
    bool selected(Entity* unit) const { return (unit->mapFlags & MapEntity::kMarked) != 0; }

    Ref<Style> style;
    controltest::FakeFont* font = nullptr;
    TabMember* member = nullptr;
    WSquadMember* tab = nullptr;
    std::unique_ptr<Image32> picture;
};

TEST_F(SquadTabTest, theHitPointBarFollowsTheRatioWithItsColourBands) {
    const ColorVector red(1.0f, 0.0f, 0.0f), orange(1.0f, 0.5f, 0.0f), green(0.0f, 1.0f, 0.0f);
    struct Case {
        std::int32_t hitPoints, maximum, bar, drawn;
        ColorVector colour;
    } const cases[] = {
        {10, 30, 22, 22, orange},  // exactly a third
        {20, 30, 44, 44, green},   // exactly two thirds
        {9, 30, 20, 20, red},     {0, 30, 0, 0, red},
        {-5, 30, 0, 0, red},      {45, 30, 100, 67, green},  // above the maximum: capped, light green
        {10, 0, 0, 0, red},                                  // no maximum: no bar
    };
    // Both values are set in each round, since the round before has changed them.
    for (const Case& c : cases) {
        member->status.hitPoints = c.hitPoints;
        member->attributes.derived[Derived::MaxHitPoints] = c.maximum;
        drawTab();
        EXPECT_EQ(tab->hpBar, c.bar) << c.hitPoints << "/" << c.maximum;
        EXPECT_EQ(tab->hpBarColour, c.colour) << c.hitPoints << "/" << c.maximum;
        // hpBar and the drawn length part above the maximum: 45 of 30 gives a bar of 100, but only
        // the full 67 pixels are drawn.
        EXPECT_EQ(drawnBarLength(), c.drawn) << c.hitPoints << "/" << c.maximum;
    }
    // Over the maximum the bar is light green whatever the band says.
    member->status.hitPoints = 45;
    member->attributes.derived[Derived::MaxHitPoints] = 30;
    drawTab();
    // Column 10 lies well inside the 67 drawn pixels. Some red beside a stronger green tells the
    // light green from the plain green of the band, which has no red.
    const Color over = picture->getPixel(Point(10, 22));
    EXPECT_GT(over.r, 0);
    EXPECT_GT(over.g, over.r);
}

// One member is taken through life, death and no longer being an actor. The steps build on each
// other: it is still dead when the broken format is tried.
TEST_F(SquadTabTest, theTooltipAndNameFollowLifeAndDeath) {
    member->status.hitPoints = 12;
    drawTab();
    EXPECT_EQ(tab->helpText, String("Ada: 12/30 HP, slot 3"));
    ASSERT_FALSE(font->drawn.empty());
    // Some red is enough to tell the living name's colour from the black expected after death.
    EXPECT_GT(font->drawn.front().colour.r, 0.0f);

    member->alive = false;
    drawTab();
    EXPECT_EQ(tab->helpText, String("Ada has fallen"));
    EXPECT_TRUE(tab->isVisible()) << "a dead actor keeps its slot";
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.front().colour, ColorVector(0.0f, 0.0f, 0.0f));

    // A format the table got wrong shows as it stands.
    Language::resetForTests();
    // Only the format for the dead is put back, as the member is still dead. It asks for a number
    // where the name would go, so it cannot be filled and is expected unchanged.
    Language::helpTexts.insert(String("squadmember_dead"), String("%d%n"));
    // Differs from the 12 of the earlier passes, so the tab meets a changed member along with the
    // changed format.
    member->status.hitPoints = 11;
    drawTab();
    EXPECT_EQ(tab->helpText, String("%d%n"));

    // A tab without an actor hides; a press on it does nothing.
    member->actor = false;
    drawTab();
    EXPECT_FALSE(tab->isVisible());
    // The press still answers true on the hidden tab; what must not happen is the member getting
    // marked.
    EXPECT_TRUE(tab->onMousePress(Point(5, 5), 1, 0));
    EXPECT_FALSE(selected(member));
}

// At 6 pixels a character, 72 pixels hold twelve. A name of thirteen needs 78, so it keeps nine
// letters and three dots, 54 + 18 = 72. The cut falls inside a word if need be: "Ab cdefgh..."
// also has twelve characters, the space included.
TEST_F(SquadTabTest, aLongNameIsCutAtACharacterAndEndsInAnEllipsis) {
    struct Case {
        const char* name;
        const char* shown;
    } const cases[] = {
        {"Ada", "Ada"},
        {"Abcdefghijk", "Abcdefghijk"},  // 66 pixels: fits in 72
        {"Abcdefghijklm", "Abcdefghi..."},
        {"Ab cdefghijklmnop", "Ab cdefgh..."},
    };
    for (const Case& c : cases) {
        member->displayName = c.name;
        drawTab();
        EXPECT_EQ(std::string(tab->shownName().c_str()), c.shown);
    }
    // A tab with no room shows the ellipsis alone.
    tab->setSize(Point(20, 30));
    // No tick or draw is needed after the resize, as shownName goes by the present width. Three
    // dots take 18 of the 20 pixels, so no letter fits beside them.
    EXPECT_EQ(std::string(tab->shownName().c_str()), "...");
}

// Time moves only through ManualTicks, so the seconds named here pass at once. The first part
// counts the flashes of one hurt; the second carries on from 2000 ms on the same clock and tries
// alerts at set times after it.
TEST_F(SquadTabTest, hurtFlashesThreeTimesAndHoldsAlertsBack) {
    controltest::ManualTicks ticks;
    std::uint32_t now = 0;
    std::int32_t flashes = 0;
    std::uint32_t lastDark = 0;
    // Polled every 10 ms, as frames would.
    auto advanceTo = [&](std::uint32_t ms) {
        while (now < ms) {
            now += 10;
            // Read before time moves on, so comparing it with the state afterwards catches the
            // change within this step. A flash that began and ended inside one 10 ms step would be
            // missed.
            const bool wasOn = tab->hurtFlashOn;
            ticks.runTo(now);
            flush();
            if (!wasOn && tab->hurtFlashOn) ++flashes;
            // Overwritten at each end of a flash, so after the run it holds the end of the last
            // one.
            if (wasOn && !tab->hurtFlashOn) lastDark = now;
        }
    };
    tab->flashHurt();
    advanceTo(2000);
    EXPECT_EQ(flashes, 3);
    EXPECT_GE(lastDark, 900u);
    EXPECT_LE(lastDark, 1000u);

    struct Step {
        std::uint32_t at;
        bool hurt;
        bool alertFlashes;
    } const steps[] = {
        {5000, false, false},   // within 20 s of the hurt
        {15000, true, false},   // a second hurt restarts the quiet period...
        {30000, false, false},  // ...so 15 s after it still nothing
        {36000, false, true},   // past it the alert flashes
        {40000, false, false},  // within 10 s of that alert
        {46100, false, true},
    };
    // The times must rise from step to step, because advanceTo does nothing when its time has
    // already passed.
    for (const Step& s : steps) {
        advanceTo(s.at);
        if (s.hurt) {
            tab->flashHurt();
            continue;
        }
        tab->flashAlert();
        // A period other than zero means the alert is flashing. The second hurt at 15000 keeps
        // alerts quiet until 35000, so 36000 flashes; that alert holds the next back until 46000,
        // so 40000 does not and 46100 does.
        EXPECT_EQ(tab->alertFlashTimer.period != 0, s.alertFlashes) << s.at;
    }
}

// The alert is first brought to its lit phase, so the test shows that a hurt both puts the light
// out and stops the timer, then starts its own.
TEST_F(SquadTabTest, aHurtInterruptsAnAlertFlash) {
    controltest::ManualTicks ticks;
    tab->flashAlert();
    ticks.runTo(151);
    flush();
    EXPECT_TRUE(tab->alertFlashOn);
    tab->flashHurt();
    EXPECT_FALSE(tab->alertFlashOn);
    EXPECT_EQ(tab->alertFlashTimer.period, 0u);
    EXPECT_NE(tab->hurtFlashTimer.period, 0u);
}

// The steps share one view and one squad, so each sets the marks, the queue and the armed state it
// depends on. Button 1 is the left click and button 2 the right.
TEST_F(SquadTabTest, clicksSelectUseTheArmedSkillOrItemOrDisarm) {
    WGameWorld* view = main->worldView;
    auto* kit = worldtest::TestUnit::create(Vector3(31.0f, 0.0f, 31.0f));
    // Not an actor but a thing to be held; the member gets it in hand 0 below so that the armed
    // item has something to use.
    kit->actor = false;
    kit->door = true;  // answers usable
    member->hand0 = kit->getHandle();
    auto* mate = worldtest::TestUnit::create<TabMember>(Vector3(32.0f, 0.0f, 32.0f));
    worldtest::give(*world, mate, 1);

    // Plain left clicks select, exclusive unless Shift or Control is held.
    squadMemberClicked(0, member->getHandle(), 1, 0);
    EXPECT_TRUE(selected(member));
    struct Case {
        std::uint32_t modifiers;
        bool keepsFirst;
    } const cases[] = {{0, false}, {WGameWorld::kShiftBit, true}, {WGameWorld::kControlBit, true}};
    for (const Case& c : cases) {
        // Each round starts with the first member marked and the mate not; otherwise the marks
        // left by the last click would decide the result.
        member->mapFlags |= MapEntity::kMarked;
        // The complement is worked out as an int, so it is cut back to the eight bits of mapFlags.
        mate->mapFlags &= static_cast<std::uint8_t>(~MapEntity::kMarked);
        squadMemberClicked(0, mate->getHandle(), 1, c.modifiers);
        EXPECT_TRUE(selected(mate)) << c.modifiers;
        EXPECT_EQ(selected(member), c.keepsFirst) << c.modifiers;
    }

    // The armed item is used on the member, with the run bit.
    clearQueue();
    mate->mapFlags &= static_cast<std::uint8_t>(~MapEntity::kMarked);
    member->mapFlags |= MapEntity::kMarked;
    view->itemTargeting = 1;
    squadMemberClicked(0, mate->getHandle(), 1, WGameWorld::kRunBit);
    ASSERT_EQ(client.commandQueue().size(), 1u);
    EXPECT_EQ(client.commandQueue()[0].opcode, NetCommand::UseItemOn);
    EXPECT_EQ(client.commandQueue()[0].target, mate->getHandle());
    // Flag 0 carries the run bit given with the click.
    EXPECT_TRUE(client.commandQueue()[0].flag(0));
    // Arming lasts for one use: the click that queues the command also clears it.
    EXPECT_EQ(view->itemTargeting, 0);
    EXPECT_FALSE(selected(mate)) << "no selection besides";

    // The armed skill is used on the member.
    clearQueue();
    view->selectSkill(1);
    squadMemberClicked(0, mate->getHandle(), 1, 0);
    ASSERT_EQ(client.commandQueue().size(), 1u);
    EXPECT_EQ(client.commandQueue()[0].opcode, NetCommand::UseSkillOn);
    EXPECT_EQ(view->skillTargeting, 0);

    // A right click with a skill armed only disarms it.
    clearQueue();
    view->selectSkill(1);
    Player* player = view->getPlayer();
    // Puts the view on the other member first, so a wrong move to the mate would show.
    player->currentEntity = member->getHandle();
    squadMemberClicked(0, mate->getHandle(), 2, 0);
    EXPECT_EQ(view->skillTargeting, 0);
    EXPECT_EQ(player->currentEntity, member->getHandle()) << "the view did not move";
    EXPECT_TRUE(client.commandQueue().empty());

    // Without one it centres on the member.
    squadMemberClicked(0, mate->getHandle(), 2, 0);
    // The same click as before, now with nothing armed, is the one that moves the view.
    EXPECT_EQ(player->currentEntity, mate->getHandle());
}

// The cases sit on both sides of each bound: 95 and 94, 66 and 65, 33 and 32. A value below zero
// falls into the lowest band.
TEST_F(SquadTabTest, theSentryAccuracyColoursHitChancesByBand) {
    struct Case {
        std::int32_t percentage;
        int r, g, b;
    } const cases[] = {{100, 192, 212, 0}, {95, 192, 212, 0}, {94, 220, 182, 0}, {66, 220, 182, 0},
                       {65, 248, 118, 0},  {33, 248, 118, 0}, {32, 248, 0, 0},   {-1, 248, 0, 0}};
    for (const Case& c : cases) {
        const Color colour = accuracyColor(c.percentage);
        EXPECT_EQ(colour.r, c.r) << c.percentage;
        EXPECT_EQ(colour.g, c.g) << c.percentage;
        EXPECT_EQ(colour.b, c.b) << c.percentage;
        EXPECT_EQ(colour.a, 255) << c.percentage;
    }

    // A member on overwatch shows its tab in its sentry accuracy's colour.
    files.set("gui/btn/squad_dn.zar", controltest::zarImage(Point(80, 30)));
    files.set("gui/btn/squad_up.zar", controltest::zarImage(Point(80, 30)));
    // Made after the two pictures are set, unlike the fixture's own tab, and drawn at the origin
    // of its picture.
    WSquadMember lit(&manager, Rect(0, 0, 80, 30), 0);
    auto* brain = worldtest::TestUnit::create<TabBrain>();
    brain->actor = false;
    // The accuracy comes from the attached brain and not from the member, so the tab has to follow
    // this handle to find the 70.
    member->attached = brain->getHandle();
    member->overwatch = true;
    member->mapFlags |= MapEntity::kMarked;
    lit.member = member->getHandle();
    lit.tick();
    EXPECT_EQ(lit.overwatchAccuracy, 70);
    Image32 shown(Point(80, 30));
    DrawContext context(&shown, Rect(0, 0, 80, 30));
    lit.draw(context);
    const Color pixel = shown.getPixel(Point(40, 28));
    // One step either way is allowed for rounding in the colour arithmetic.
    EXPECT_NEAR(pixel.r, 220, 1);
    EXPECT_NEAR(pixel.g, 182, 1);
    EXPECT_NEAR(pixel.b, 0, 1);
}

/// The starter data's style, tab pictures and fonts, as the game reads them, for as long as it lives.
struct StarterLook {
    StarterLook() {
        // Order matters here: the openers, the search path and the emptied font cache must be in
        // place before the style is made, since it reads its data through them.
        imageFormatManager().setFileOpener(nullptr);
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        fontManager().clear();
        style = makeRef<DefaultStyle>();
    }
    ~StarterLook() {
        // Gives the dictionary back the opener it had before. The style is released only after
        // this body has run.
        Dictionary::setFileOpener(std::move(previous));
        fontManager().clear();
    }
    // Set as the member is initialised, so the new opener is at work before the constructor's body
    // makes the style. The call returns the old opener, which is kept for the destructor.
    Dictionary::FileOpener previous =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    Ref<DefaultStyle> style;
};

/// The tab drawn on its own 80 x 30 picture with the given name shown.
std::unique_ptr<Image32> drawnWithName(WSquadMember& shown, const String& text) {
    // The name is put in directly and no tick follows, so the state fields a test has set by hand
    // stay as they are. The name stays changed afterwards; callers put it back.
    shown.name = text;
    auto picture = std::make_unique<Image32>(Point(80, 30));
    DrawContext context(picture.get(), Rect(0, 0, 80, 30));
    shown.draw(context);
    return picture;
}

TEST_F(SquadTabTest, aLivingMembersNameReadsOnTheStarterTabInEveryState) {
    // Declared before the tab, so it is destroyed after it and the style outlives its user.
    const StarterLook look;
    DefaultStyle* starter = look.style.get();
    ASSERT_NE(starter->font_normal, nullptr);
    WSquadMember shown(&manager, Rect(0, 0, 80, 30), 0);
    shown.setStyle(starter);
    shown.member = member->getHandle();
    member->displayName = "Ada Vance";
    shown.tick();
    // Kept aside because each blank drawing overwrites the tab's name with an empty one.
    const String name = shown.name;
    ASSERT_FALSE(name.empty());
    struct Case {
        const char* label;
        bool selected, canAct;
        std::int32_t overwatch;  ///< the sentry's accuracy, -1 off
    } const cases[] = {
        {"selected, able to act", true, true, -1},      {"selected, waiting", true, false, -1},
        {"not selected, able to act", false, true, -1}, {"not selected, waiting", false, false, -1},
        {"on overwatch, sure", true, true, 95},         {"on overwatch, likely", false, true, 70},
        {"on overwatch, even", true, true, 40},         {"on overwatch, unlikely", false, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Written straight into the tab after its only tick, so each state can be drawn without
        // bringing the member into it.
        shown.selected = c.selected;
        shown.canAct = c.canAct;
        shown.overwatchAccuracy = c.overwatch;
        const auto drawn = [&shown](const String& text) { return drawnWithName(shown, text); };
        const auto named = drawn(name);
        const auto blank = drawn(String());
        std::int32_t inked = 0;
        // Starts high and sinks to the worst letter pixel. With no ink at all it would stay at 21
        // and pass, so the count of inked pixels is checked too.
        float least = 21.0f;
        for (std::int32_t y = 0; y < 30; ++y) {
            for (std::int32_t x = 0; x < 80; ++x) {
                const Color ink = named->getPixel(Point(x, y));
                const Color under = blank->getPixel(Point(x, y));
                // The two pictures differ only by the name, so an equal pixel is not part of a
                // letter. Letters in exactly the tab's own colour would leave nothing inked.
                if (ink == under) continue;
                ++inked;
                least = std::min(least, readablecolour::contrast(ink, under));
            }
        }
        EXPECT_GT(inked, 0) << "the name is drawn";
        EXPECT_GE(least, 3.0f) << "the name's letters against the tab under them";
    }
    shown.name = name;
}

// Letters that touch melt into one run of inked columns, so fewer runs than characters means they
// cannot be told apart. "HUMMEL" shown whole must give six. A name with a space would not suit
// this test, as a space is a character without a run.
TEST_F(SquadTabTest, theLettersOfTheLongestNamesStandApartOnTheStarterTab) {
    const StarterLook look;
    WSquadMember shown(&manager, Rect(0, 0, 80, 30), 0);
    shown.setStyle(look.style.get());
    shown.member = member->getHandle();
    // The widest letters, more than the tab holds, and a name of narrow and wide ones.
    for (const char* name : {"WWWWWWWWWWWWWWWW", "MWMWMWMWMWMWMW", "HUMMEL"}) {
        SCOPED_TRACE(name);
        member->displayName = name;
        shown.tick();
        shown.selected = true;
        const auto drawn = [&shown](const String& text) { return drawnWithName(shown, text); };
        const String text = String(name);
        const auto named = drawn(text);
        const auto blank = drawn(String());
        // The blank drawing has left the name empty; shownName below needs the real one.
        shown.name = text;
        // Each letter and each dot of the ellipsis a run of inked columns, a clear column after it.
        std::int32_t runs = 0;
        bool inRun = false;
        for (std::int32_t x = 0; x < 80; ++x) {
            bool inked = false;
            // Looks at the top 18 rows, where the name is, and stays clear of the bar's row at 22.
            for (std::int32_t y = 0; y < 18; ++y)
                inked = inked || named->getPixel(Point(x, y)) != blank->getPixel(Point(x, y));
            // Counted only where a clear column turns into an inked one, so a wide letter still
            // counts once.
            if (inked && !inRun) ++runs;
            inRun = inked;
        }
        EXPECT_EQ(runs, static_cast<std::int32_t>(shown.shownName().length()))
            << "as shown: " << shown.shownName().c_str();
    }
}

}  // namespace
