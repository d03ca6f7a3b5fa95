/*
 * Drives the game bar through a small test world and checks both what it shows and which network
 * commands it queues. A typical test adds members and items whose virtual answers are plain
 * fields, marks some of them as selected, and runs a frame so that the bar carries this state into
 * its child windows. It then sends a click, a drop or a box change and reads the outcome from the
 * child windows or from the opcodes in the client's queue. World state therefore has to be set
 * before the frame, and the queue emptied before the action under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEntity.h"
#include "engine/style/Style.h"
#include "engine/window/MouseEvent.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WAccuracy.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"

namespace {

/// An item of a hand whose answers the test sets.
class BarItem : public worldtest::TestUnit {
public:
    bool isUsable() override { return usable; }
    bool isWeapon() override { return weapon; }
    bool isTrap() override { return trap; }
    bool isTriggerTrap() override { return triggerTrap; }
    bool isTimerTrap() override { return timerTrap; }
    bool needsUseTarget() override { return needsTarget; }
    bool canBeRemoved() override { return removable; }
    std::int32_t getModeCount() override { return modes; }

    // The defaults describe an inert item with one mode that can be taken off. A test sets just
    // the flags it cares about, and an item left as it is queues nothing when clicked in the
    // active hand.
    std::int32_t modes = 1;
    bool usable = false, weapon = false, trap = false, triggerTrap = false, timerTrap = false, needsTarget = false;
    bool removable = true;
};

/// The sentry settings of a character live in its brain.
class BarBrain : public worldtest::TestUnit {
public:
    std::int32_t getSentryMode() override { return mode; }
    std::int32_t getSentryAccuracy() override { return accuracy; }
    // The mode doubles as an index into the bar's sentry boxes: a brain on mode 2 makes the bar
    // check sentryBoxes[2].
    std::int32_t mode = 0;
    std::int32_t accuracy = 50;
};

/// A member with status, posture and two hands.
class BarMember : public worldtest::TestUnit {
public:
    ActorStatus& getStatus() override { return status; }
    // One posture field keeps crouching and prone exclusive. With 0 both answers are false, which
    // the bar shows as standing.
    bool isCrouching() override { return posture == 1; }
    bool isProne() override { return posture == 2; }
    EntityHandle getHandItem(std::int32_t hand) override {
        // A hand number outside 0 and 1 gives a null handle instead of reading past the
        // two-element array.
        return hand >= 0 && hand < 2 ? hands[hand] : EntityHandle();
    }
    std::int32_t getCurrentHand() override { return activeHand; }

    ActorStatus status;
    std::int32_t posture = 0;
    EntityHandle hands[2];
    std::int32_t activeHand = 0;
};

// Adds members and items with settable answers to the game window fixture. The bar belongs to the
// fixture's main window and is just borrowed here. Members are kept in creation order, and the
// tests rely on the squad tabs having the same order: the second member added is expected on
// memberSlots[1].
class GameBarTest : public gamemaintest::GameMainTest {
protected:
    GameBarTest() {
        // The texts live in static tables that outlast a test, so they are reset here and again in
        // the destructor; otherwise a label such as "HP " inserted by one test would show up in
        // the next.
        Language::resetForTests();
        bar = main->gameBar;
        unit->actor = false;  // the fixture's unit stays out of the way
    }
    ~GameBarTest() override { Language::resetForTests(); }

    // Builds a complete member: the unit itself, a separate brain entity that answers for its
    // sentry settings, and fixed numbers the tests look for later. The new member is not selected;
    // choose() does that.
    BarMember* addMember(std::int32_t posture = 0, std::int32_t sentryMode = 0) {
        // Members stand two units apart along x, the first at 20, the second at 22, so no two of
        // them added in one run share a place.
        auto* member = worldtest::TestUnit::create<BarMember>(Vector3(20.0f + 2.0f * members.size(), 0.0f, 20.0f));
        auto* brain = worldtest::TestUnit::create<BarBrain>(Vector3(), Integer3(1, 4, 1), false);
        // The brain is an entity of its own. Clearing its actor flag keeps it from being counted
        // as a squad member and taking a tab.
        brain->actor = false;
        brain->mode = sentryMode;
        member->attached = brain->getHandle();
        member->posture = posture;
        member->attributes.derived[Derived::MaxActionPoints] = 12;
        member->attributes.derived[Derived::MaxHitPoints] = 40;
        member->attributes.derived[Derived::ArmorClass] = 17;
        member->status.hitPoints = 33;
        // The fraction is deliberate in effect: the bar shows whole points, so 7.9 has to appear
        // as 7 and not as 8.
        member->status.actionPoints = 7.9f;
        // Player 1 is the viewer's side in these tests; units meant as strangers are given to
        // player 2.
        worldtest::give(*world, member, 1);
        members.push_back(member);
        return member;
    }
    // Makes an item that is no actor and applies the caller's settings last, so setUp may override
    // anything done here. The item is in nobody's hand until the test stores its handle there.
    BarItem* item(std::function<void(BarItem&)> setUp) {
        auto* made = worldtest::TestUnit::create<BarItem>(Vector3(), Integer3(1, 4, 1), false);
        made->actor = false;
        setUp(*made);
        return made;
    }
    void choose(std::initializer_list<Entity*> chosen) {
        // Clearing the mark on each known member first makes the selection exact, so choose({})
        // selects nobody. The cast is needed because ~ promotes its operand to int, and the result
        // has to go back into a byte of flags.
        for (Entity* m : members) m->mapFlags &= static_cast<std::uint8_t>(~MapEntity::kMarked);
        for (Entity* m : chosen) m->mapFlags |= MapEntity::kMarked;
    }
    // One tick of the bar and its children. Changes to members, selection or turn mode are not
    // expected in the child windows before this has run.
    void frame() { bar->tickAll(); }
    const std::vector<NetCommand>& queued() const { return client.commandQueue(); }
    // The client hands out its queue as const, hence the cast. Emptying it right before an action
    // lets opcodes() be compared with the whole expected list.
    void clearQueue() { const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear(); }
    // Keeps the order of the queue, so a test can require that a hand is switched before its item
    // is used.
    std::vector<std::uint8_t> opcodes() const {
        std::vector<std::uint8_t> found;
        for (const NetCommand& c : queued()) found.push_back(c.opcode);
        return found;
    }
    // Copies each laid-out line into a std::string, so the result stays comparable after later
    // messages have changed the list.
    std::vector<std::string> barLines() const {
        std::vector<std::string> lines;
        for (const MarkupLine& line : bar->messageList()->markup().lines()) lines.emplace_back(line.text.c_str());
        return lines;
    }

    WGameBar* bar = nullptr;
    std::vector<BarMember*> members;
};

TEST_F(GameBarTest, theLayoutCentresTheContentWhenTheBackgroundIsThere) {
    // The picture is 1024 wide while the content is laid out for 800. A bar of 1024 therefore
    // shifts its content by (1024 - 800) / 2 = 112, and a bar of 800 by 0.
    files.set("gui/back/game_bar_long.zar", controltest::zarImage(Point(1024, 128)));
    struct Case {
        std::int32_t width;
        bool background;
        std::int32_t offset;
    } const cases[] = {{800, true, 0}, {1024, true, 112}, {1024, false, 0}};
    for (const Case& c : cases) {
        // This case must stay last, because the format manager is not restored inside the loop.
        // The bar built after the reset is the one without a background, and its content stays at
        // offset 0 even at width 1024.
        if (!c.background) imageFormatManager().resetForTests(), imageFormatManager().create();
        WGameBar laid(&manager, client, Rect(0, 472, 800, 600));
        // The bar is built 800 wide and then resized, so the checks below cover the layout made by
        // setRect and not just the one from construction.
        laid.setRect(Rect(0, 768 - 128, c.width, 768));
        const std::int32_t a = c.offset;
        EXPECT_EQ(laid.memberSlots[0]->rect(), Rect(a + 236, 0, a + 316, 30)) << c.width;
        // The tabs are 80 wide and start 81 apart: the sixth begins at 236 + 5 * 81 = 641 and ends
        // at 721.
        EXPECT_EQ(laid.memberSlots[5]->rect(), Rect(a + 641, 0, a + 721, 30)) << c.width;
        EXPECT_EQ(laid.menuButton->topLeft(), Point(a + 744, 99)) << c.width;
        EXPECT_EQ(laid.proneBox->topLeft(), Point(a + 689, 97)) << c.width;
        // The overwatch box and the first sentry box share one place. That works because the turn
        // mode decides which of the two is visible.
        EXPECT_EQ(laid.overwatchBox->topLeft(), laid.sentryBoxes[0]->topLeft()) << c.width;
        EXPECT_EQ(laid.sentryBoxes[2]->topLeft(), Point(a + 651, 97)) << c.width;
        EXPECT_EQ(laid.rightHand->rect(), Rect(a + 500, 50, a + 640, 119)) << c.width;
        EXPECT_EQ(laid.portrait->topLeft(), Point(a + 270, 47)) << c.width;
        EXPECT_EQ(laid.groupPanel->topLeft(), Point(a + 261, 29)) << c.width;
        EXPECT_EQ(laid.armorClassText->topLeft(), Point(a + 273, 112)) << c.width;
        EXPECT_EQ(laid.actionPoints->topLeft(), Point(a + 367, 33)) << c.width;
    }
}

// With the starter art, the group panel shown while no single member is
// selected leaves the sentry, overwatch and stance boxes beside it uncovered.
TEST_F(GameBarTest, theStarterGroupPanelLeavesTheBoxesBesideItUncovered) {
    std::vector<std::string> names{"gui/back/game_bar_panel.zar", "gui/btn/overwatch_up.zar"};
    for (const char* stance : {"stand", "crouch", "prone"})
        names.push_back(std::string("gui/btn/") + stance + "_up.zar");
    for (int m = 1; m <= 3; ++m) names.push_back("gui/btn/sentry" + std::to_string(m) + "_up.zar");
    for (const std::string& name : names) {
        // A missing picture has to stop the test here; without the real sizes the overlap check
        // further down would prove nothing.
        ASSERT_FALSE(gamemaintest::starterBytes(name).empty()) << name;
        useStarterFile(name);
    }
    WGameBar laid(&manager, client, Rect(0, 472, 800, 600));
    laid.setRect(Rect(0, 472, 800, 600));
    // No member was added and the fixture's unit is no actor, so this tick finds nobody selected
    // and brings up the group panel.
    laid.tick();
    ASSERT_TRUE(laid.groupPanel->isVisible()) << "no single member selected";
    const Rect panel = laid.groupPanel->rect();
    // An empty panel overlaps nothing, so every box would pass below without this check.
    ASSERT_GT(panel.width(), 0) << "the starter picture was read";
    std::vector<WWindow*> boxes{laid.overwatchBox, laid.standBox, laid.crouchBox, laid.proneBox};
    for (WWindow* box : laid.sentryBoxes) boxes.push_back(box);
    for (WWindow* box : boxes) {
        const Rect r = box->rect();
        // The comparisons are strict because right and bottom lie just outside a rectangle. A
        // panel ending at x = 100 and a box starting at x = 100 touch but do not overlap.
        const bool overlaps =
            r.left < panel.right && panel.left < r.right && r.top < panel.bottom && panel.top < r.bottom;
        EXPECT_FALSE(overlaps) << "box at " << r.left << "," << r.top << " under the panel ending at " << panel.right;
    }
}

TEST_F(GameBarTest, oneSelectedMemberShowsItsPortraitAndNumbersAndSeveralTheGroupPanel) {
    Language::gameTexts.insert(String("bar_hitPoints"), String("HP "));
    Language::gameTexts.insert(String("bar_armorClass"), String("AC "));
    BarMember* ada = addMember();
    BarMember* bo = addMember();
    ada->hands[0] = item([](BarItem&) {})->getHandle();
    choose({ada});
    frame();
    EXPECT_TRUE(bar->portrait->isVisible());
    EXPECT_FALSE(bar->groupPanel->isVisible());
    EXPECT_EQ(bar->portrait->getEntity(), ada->getHandle());
    EXPECT_EQ(std::string(bar->hitPointsText->text().c_str()), "HP 33");
    EXPECT_EQ(std::string(bar->armorClassText->text().c_str()), "AC 17");
    // The member has 7.9 points, and the part after the decimal point is dropped.
    EXPECT_EQ(bar->actionPoints->currentPoints, 7);
    EXPECT_EQ(bar->actionPoints->maximumPoints, 12);
    EXPECT_EQ(bar->leftHand->item, ada->hands[0]);

    choose({ada, bo});
    frame();
    // With two selected, the windows that describe one person disappear together, while the action
    // points stay visible and fall back to the null entity's values.
    EXPECT_FALSE(bar->portrait->isVisible());
    EXPECT_FALSE(bar->hitPointsText->isVisible());
    EXPECT_FALSE(bar->armorClassText->isVisible());
    EXPECT_TRUE(bar->groupPanel->isVisible());
    EXPECT_TRUE(bar->actionPoints->isVisible());
    Entity* nobody = world->getNullEntity();
    EXPECT_EQ(bar->actionPoints->currentPoints, 0);
    EXPECT_EQ(bar->actionPoints->maximumPoints, nobody->getAttributes().derived[Derived::MaxActionPoints]);
    // The hand showed the first member's item a frame ago. Both its actor and its item must be
    // cleared, or a click could still act for a member who is no longer the single one selected.
    EXPECT_TRUE(bar->leftHand->actor.isNull());
    EXPECT_TRUE(bar->leftHand->item.isNull());
    EXPECT_EQ(bar->groupPortraits[0]->getEntity(), ada->getHandle());
    EXPECT_EQ(bar->groupPortraits[1]->getEntity(), bo->getHandle());
    EXPECT_TRUE(bar->groupPortraits[1]->isVisible());
    // Two members fill the first two group portraits; the remaining places are hidden and not left
    // with an old face.
    EXPECT_FALSE(bar->groupPortraits[2]->isVisible());

    // A non-finite point count shows no points.
    ada->status.actionPoints = std::nanf("");
    choose({ada});
    frame();
    // NaN has no whole-number value and converting it to an integer is undefined in C++, so the 0
    // has to come from a test made before the conversion.
    EXPECT_EQ(bar->actionPoints->currentPoints, 0);
}

TEST_F(GameBarTest, theHitPointsAndArmourClassReadOverAPortraitsFace) {
    Language::gameTexts.insert(String("bar_hitPoints"), String("HP "));
    Language::gameTexts.insert(String("bar_armorClass"), String("AC "));
    choose({addMember()});
    frame();
    // The starter portraits' faces are a light green; the lines lie over their lower edge.
    const Color face(90, 200, 90, 255);
    controltest::FakeFont font;
    // Each line is drawn onto a canvas of its own size that was first filled with the face colour,
    // so the pixels include whatever backing the line paints for itself.
    for (WQELLiteText* line : {bar->hitPointsText, bar->armorClassText}) {
        SCOPED_TRACE(line->text().c_str());
        ASSERT_TRUE(line->isVisible());
        line->setFont(&font);
        Image32 canvas(Point(line->width(), line->height()));
        DrawContext context(&canvas, Rect(0, 0, line->width(), line->height()));
        context.rect(Rect(0, 0, line->width(), line->height()), face, 1, nullptr);
        line->draw(context);
        const Color ink = Style::toColor(line->color());
        // Just the columns the text covers are measured. The assertion after it matters, since a
        // length of 0 would leave the loop without pixels and the check would pass on the starting
        // value.
        const std::int32_t length = font.textSize(line->text()).x;
        ASSERT_GT(length, 0);
        // Starts well above the 3 demanded below and can only fall, so it ends as the worst
        // contrast found under the text.
        float least = 21.0f;
        for (std::int32_t y = 0; y < line->height(); ++y) {
            for (std::int32_t x = 0; x < length; ++x)
                least = std::min(least, readablecolour::contrast(ink, canvas.getPixel(Point(x, y))));
        }
        EXPECT_GE(least, 3.0f) << "the text's colour against what lies under it";
        // The fake font is local to this test while the bar lives until the fixture is torn down,
        // so the line must let go of it first.
        line->setFont(nullptr);
    }
}

TEST_F(GameBarTest, aNewCharacterOfTheSameDisplayNameKeepsThePortraitsBinding) {
    BarMember* first = addMember();
    BarMember* twin = addMember();
    first->displayName = twin->displayName = "Ada";
    choose({first});
    frame();
    choose({twin});
    frame();
    // The portrait goes by the display name when it decides whether to rebind. Both members are
    // called "Ada", so choosing the twin leaves the first one's handle in place.
    EXPECT_EQ(bar->portrait->getEntity(), first->getHandle());
    twin->displayName = "Bo";
    frame();
    // Once the name differs from the one bound, the next frame moves the portrait to the selected
    // member.
    EXPECT_EQ(bar->portrait->getEntity(), twin->getHandle());
}

TEST_F(GameBarTest, theBoxesShowTheStateTheSelectedTabsShare) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::int32_t, std::int32_t>> chosen;  // posture, sentry mode
        // A value of -1 stands for no shared state. It equals none of the box indices, so the
        // checks below then expect each box to be unchecked.
        std::int32_t stance, sentry;
    } const cases[] = {
        {"one crouching on mode 2", {{1, 2}}, 1, 2},
        {"alike", {{2, 1}, {2, 1}}, 2, 1},
        {"mixed postures", {{0, 1}, {2, 1}}, -1, 1},
        {"mixed modes", {{1, 0}, {1, 2}}, 1, -1},
        {"none", {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Members of the previous case stop being actors before the list forgets them; otherwise
        // they would keep their tabs and push the new ones back.
        for (BarMember* m : members) m->actor = false;
        members.clear();
        std::vector<Entity*> made;
        for (const auto& [posture, mode] : c.chosen) made.push_back(addMember(posture, mode));
        for (BarMember* m : members) m->mapFlags |= MapEntity::kMarked;
        frame();
        EXPECT_EQ(bar->standBox->isChecked(), c.stance == 0);
        EXPECT_EQ(bar->crouchBox->isChecked(), c.stance == 1);
        EXPECT_EQ(bar->proneBox->isChecked(), c.stance == 2);
        // Postures and modes are judged separately: members standing and prone, both on mode 1,
        // clear the stance boxes but still check sentryBoxes[1].
        for (std::int32_t m = 0; m < 3; ++m) EXPECT_EQ(bar->sentryBoxes[m]->isChecked(), c.sentry == m) << m;
    }

    // A seventh living member selected is not on a tab and does not count.
    for (BarMember* m : members) m->actor = false;
    members.clear();
    for (int i = 0; i < 6; ++i) addMember(1, 1);
    // The seventh differs from the six others in both values. If it counted, the states would be
    // mixed and neither box checked below would be set.
    BarMember* seventh = addMember(2, 2);
    for (BarMember* m : members) m->mapFlags |= MapEntity::kMarked;
    frame();
    EXPECT_TRUE(bar->crouchBox->isChecked());
    EXPECT_TRUE(bar->sentryBoxes[1]->isChecked());
    EXPECT_NE(bar->memberSlots[5]->member, seventh->getHandle());
}

TEST_F(GameBarTest, sentryAndOverwatchBoxesFollowTheTurnModeAndRightClicksOnlyAsk) {
    BarMember* ada = addMember();
    choose({ada});
    struct Case {
        std::int32_t turnMode;
        bool sentryShown;
        std::vector<std::uint8_t> sentryQueues, overwatchQueues;
    } const cases[] = {
        {0, true, {NetCommand::SetSentryMode}, {}},
        {1, false, {}, {}},  // the member may not act in the turn
        {2, false, {}, {}},
    };
    for (const Case& c : cases) {
        world->turnMode = c.turnMode;
        // The frame applies the new turn mode to the boxes' visibility before anything is pressed.
        frame();
        EXPECT_EQ(bar->sentryBoxes[0]->isVisible(), c.sentryShown) << c.turnMode;
        EXPECT_EQ(bar->overwatchBox->isVisible(), !c.sentryShown) << c.turnMode;
        clearQueue();
        CheckBoxChangeEvent sentry(bar->sentryBoxes[2], true);
        // The box is set directly, so this also covers a hidden one: in turn modes 1 and 2 the
        // change must not put a sentry command in the queue.
        bar->sentryBoxes[2]->setChecked(true, true);
        flush();
        EXPECT_EQ(opcodes(), c.sentryQueues) << c.turnMode;
        clearQueue();
        bar->overwatchBox->setChecked(true, true);
        flush();
        EXPECT_EQ(opcodes(), c.overwatchQueues) << c.turnMode;
        // The overwatch box acts like a button. It never keeps its check, even when the order was
        // refused and nothing was queued.
        EXPECT_FALSE(bar->overwatchBox->isChecked()) << "unchecked again whatever happened";
    }

    // A right button release asks for the accuracy window and never toggles.
    world->turnMode = 0;
    frame();
    WSpecialCheckBox* box = bar->sentryBoxes[1];
    const bool before = box->isChecked();
    clearQueue();
    // Button 2 is the right one. Press and release go straight to the box, so the test does not
    // depend on where the box lies on the screen.
    box->onMousePress(Point(1, 1), 2, 0);
    box->onMouseRelease(Point(1, 1), 2, 0);
    flush();
    EXPECT_EQ(box->isChecked(), before);
    bool opened = false;
    // The accuracy window opens as a child of the bar. Opening it changes nothing for the member
    // yet, so the queue has to stay empty.
    for (WWindow* child = bar->firstChild(); child != nullptr; child = child->next())
        opened = opened || dynamic_cast<WAccuracy*>(child) != nullptr;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(queued().empty());
}

TEST_F(GameBarTest, theKeyTogglesTheMapAndListButOnlyTheBoxesChangeTheSetting) {
    Options::instance().showMinimap = true;
    // Starting from the map box makes checking the text box a real change, whichever of the two
    // the bar began with.
    bar->mapTextGroup->selectCheckBox(bar->mapBox);
    bar->textBox->setChecked(true, true);
    flush();
    EXPECT_FALSE(Options::instance().showMinimap) << "a box changes the setting";
    EXPECT_TRUE(bar->messageList()->isVisible());
    EXPECT_FALSE(bar->minimapShown());

    bar->toggleMapText();
    EXPECT_TRUE(bar->minimapShown());
    EXPECT_FALSE(bar->messageList()->isVisible());
    // toggleMapText swaps the two views without touching the option. It is false here although the
    // minimap is visible, so the option must not be used to tell what is on screen.
    EXPECT_FALSE(Options::instance().showMinimap) << "the key leaves the setting";
    bar->toggleMapText();
    EXPECT_FALSE(bar->minimapShown());
    EXPECT_EQ(bar->mapTextGroup->current(), bar->textBox);

    bar->mapBox->setChecked(true, true);
    flush();
    EXPECT_TRUE(Options::instance().showMinimap);
    EXPECT_FALSE(bar->messageList()->isVisible());

    // The next bar starts from the setting.
    Options::instance().showMinimap = false;
    // A bar reads the option when it is built. The existing bar is not involved, which is why a
    // second one is needed.
    WGameBar next(&manager, client, Rect(0, 472, 800, 600));
    EXPECT_FALSE(next.minimapShown());
    // The options object is shared by the whole process, so the value is set back for the tests
    // that follow.
    Options::instance().showMinimap = true;
}

TEST_F(GameBarTest, handDropsMoveGiveDropOrUnequipByWhereTheyLand) {
    BarMember* ada = addMember();
    BarMember* bo = addMember();
    auto* stranger = worldtest::TestUnit::create(Vector3(50.0f, 0.0f, 50.0f));
    worldtest::give(*world, stranger, 2);
    BarItem* knife = item([](BarItem& i) { i.weapon = true; });
    ada->hands[0] = knife->getHandle();
    choose({ada});
    frame();
    ASSERT_EQ(bar->leftHand->item, knife->getHandle());
    // A child of the world view stands for something lying over it. A drop on it counts as a drop
    // into the world, so the bar has to look at the target's parents too.
    WWindow* inView = new WWindow(main->worldView, Rect(0, 0, 10, 10));
    struct Case {
        const char* label;
        WWindow* target;
        EntityHandle underMouse;
        std::vector<std::uint8_t> expected;
    } const cases[] = {
        {"the other hand", bar->rightHand, {}, {NetCommand::EquipItem}},
        {"the same hand", bar->leftHand, {}, {}},
        {"the world, nobody under the mouse", main->worldView, {}, {NetCommand::DropItem}},
        {"inside the view, a stranger under it", inView, stranger->getHandle(), {NetCommand::DropItem}},
        {"the world, an own unit under it", main->worldView, bo->getHandle(), {NetCommand::GiveItem}},
        {"a squad tab", bar->memberSlots[1], {}, {NetCommand::GiveItem}},
        {"the bar itself", bar, {}, {}},
    };
    for (const Case& c : cases) {
        clearQueue();
        // For a drop into the world, the entity under the mouse decides: one of the viewer's own
        // units receives the item, while a stranger or nobody means it is dropped.
        main->worldView->hoveredEntity = c.underMouse;
        IIDragDropEvent drop(bar->leftHand, c.target, 0, 0);
        bar->onHandDrop(&drop);
        EXPECT_EQ(opcodes(), c.expected) << c.label;
        if (c.expected.size() == 1 && c.expected[0] == NetCommand::GiveItem) {
            // The receiver comes from two sources. A squad tab names the member it shows, whereas
            // a drop in the world names the hovered unit.
            EXPECT_EQ(queued()[0].target, c.target == bar->memberSlots[1] ? bo->getHandle() : c.underMouse) << c.label;
        }
    }

    // An item that cannot be taken off, or an actor not selected, moves nowhere.
    clearQueue();
    knife->removable = false;
    IIDragDropEvent fixed(bar->leftHand, bar->rightHand, 0, 0);
    bar->onHandDrop(&fixed);
    // Made removable again so that the next refusal can only come from the empty selection. No
    // frame runs in between, so the hand still holds the knife.
    knife->removable = true;
    choose({});
    bar->onHandDrop(&fixed);
    EXPECT_TRUE(queued().empty());
}

TEST_F(GameBarTest, aHandDraggedOverTheViewMakesTheMapPickUnderThePointer) {
    // The hand holds the pointer while its item is dragged: the view hears no
    // move, and a drop on a mate would act on what the view hovered before.
    BarMember* ada = addMember();
    BarItem* knife = item([](BarItem& i) { i.weapon = true; });
    ada->hands[0] = knife->getHandle();
    choose({ada});
    frame();
    // Leaves an older pick behind at (5, 5), so that a band still standing there would be noticed
    // during the drag.
    main->worldView->pickAt(Point(5, 5));
    const Point hand = bar->leftHand->screenOrigin();
    // The press lands inside the hand, which then holds the pointer for the moves that follow.
    press(Point(hand.x + 20, hand.y + 20));
    for (const Point& at : {Point(300, 200), Point(420, 150)}) {
        move(at);
        main->tickAll();
        // The pick under the pointer is a band of one pixel: at (300, 200) it reaches from there
        // to (301, 201).
        EXPECT_EQ(world->map.getSelectionBand(), Rect(at.x, at.y, at.x + 1, at.y + 1));
    }
    release(Point(420, 150));
    flush();
    // Once the drag is over the view's own moves place it again.
    move(Point(100, 90));
    main->tickAll();
    EXPECT_EQ(world->map.getSelectionBand(), Rect(100, 90, 101, 91));
}

TEST_F(GameBarTest, handClicksSwitchUseOrReloadAndDoubleClicksDoNothing) {
    BarMember* ada = addMember();
    choose({ada});
    struct Case {
        const char* label;
        std::function<void(BarItem&)> kind;
        std::int32_t activeHand;  // the item is in hand 1
        std::vector<std::uint8_t> expected;
    } const cases[] = {
        {"inactive weapon: only switches", [](BarItem& i) { i.weapon = true; }, 0, {NetCommand::SetActiveHand}},
        {"active weapon: reloads", [](BarItem& i) { i.weapon = true; }, 1, {NetCommand::Reload}},
        {"inactive usable: switches and uses",
         [](BarItem& i) { i.usable = true; },
         0,
         {NetCommand::SetActiveHand, NetCommand::UseItemOn}},
        {"active usable: uses", [](BarItem& i) { i.usable = true; }, 1, {NetCommand::UseItemOn}},
        {"inactive trap: only switches", [](BarItem& i) { i.usable = i.trap = true; }, 0, {NetCommand::SetActiveHand}},
        {"active trap: set", [](BarItem& i) { i.usable = i.trap = true; }, 1, {NetCommand::UseItemOn}},
        {"counter trap: its dialog", [](BarItem& i) { i.usable = i.trap = i.triggerTrap = true; }, 1, {}},
        {"timer trap: its dialog", [](BarItem& i) { i.usable = i.trap = i.timerTrap = true; }, 1, {}},
        {"needs a target: arms", [](BarItem& i) { i.usable = i.needsTarget = true; }, 1, {}},
        {"plain item in the active hand", [](BarItem&) {}, 1, {}},
    };
    for (const Case& c : cases) {
        BarItem* held = item(c.kind);
        ada->hands[1] = held->getHandle();
        ada->activeHand = c.activeHand;
        // A case whose item needs a target leaves the view armed, which would make the next case
        // look as if it had armed it too.
        main->worldView->itemTargeting = 0;
        frame();
        clearQueue();
        IIMouseEvent twice(bar->rightHand, 1, true, 0);
        // The double click comes first, while the queue is empty, so anything it queued would be
        // seen before the single click adds its own commands.
        bar->onHandMouse(&twice);
        EXPECT_TRUE(queued().empty()) << c.label << ": a double click";
        IIMouseEvent press(bar->rightHand, 1, false, 0);
        bar->onHandMouse(&press);
        EXPECT_EQ(opcodes(), c.expected) << c.label;
        // Without an application loop the keypad stays open on the modal list.
        auto* pad = dynamic_cast<WNumberPad*>(manager.topModal());
        // A dynamic_cast of a null pointer gives null, so without a keypad both lines expect that
        // the item is neither kind of dialog trap.
        EXPECT_EQ(dynamic_cast<WQELFrequency*>(pad) != nullptr, held->triggerTrap) << c.label;
        EXPECT_EQ(dynamic_cast<WQELTimer*>(pad) != nullptr, held->timerTrap) << c.label;
        if (pad != nullptr) {
            EXPECT_EQ(pad->itemCell->item, held->getHandle()) << c.label;
            // The keypad has to be cancelled and really deleted here, or the next case would find
            // it as the top modal window and take it for its own.
            pad->tryClose(WNumberPad::kCancel);
            manager.flushDeletes();
        }
        EXPECT_EQ(main->worldView->itemTargeting != 0, held->needsTarget) << c.label;
    }
    BarItem* gun = item([](BarItem& i) { i.weapon = true; });
    ada->hands[1] = gun->getHandle();
    frame();

    // With the squad screen open a left click also picks the hand's item for its description.
    main->openWindow(1);
    ASSERT_NE(main->squadEquip, nullptr);
    IIMouseEvent pick(bar->rightHand, 1, false, 0);
    bar->onHandMouse(&pick);
    // The item is picked for the squad screen from the hand's own handle, so the frame above had
    // to put the gun there first.
    EXPECT_EQ(main->squadEquip->currentItem, gun->getHandle());
}

// A right click on a hand, at the hand's place on the screen, does what the
// hand's help says: on the mode's name the next mode, elsewhere a reload of
// the weapon in that hand, the order R gives (an empty weapon once only
// answered "out of ammunition").
TEST_F(GameBarTest, aRightClickOnAHandReloadsItsWeaponOrOnTheModeChangesTheMode) {
    BarMember* ada = addMember();
    choose({ada});
    struct Case {
        const char* label;
        std::int32_t modes;
        std::int32_t hand;
        Point at;  // in the hand
        std::vector<std::uint8_t> expected;
    } const cases[] = {
        {"the active hand's body", 2, 1, Point(70, 45), {NetCommand::Reload}},
        {"the other hand's body", 2, 0, Point(70, 45), {NetCommand::Reload}},
        {"the mode's name", 2, 1, Point(100, 12), {NetCommand::CycleWeaponMode}},
        {"the name of a weapon's only mode", 1, 1, Point(100, 12), {NetCommand::Reload}},
    };
    for (const Case& c : cases) {
        BarItem* gun = item([&c](BarItem& i) {
            i.weapon = true;
            i.modes = c.modes;
        });
        ada->hands[0] = ada->hands[1] = gun->getHandle();
        // The right hand stays active in each case. The second case thus shows that a reload of
        // the other hand's weapon is ordered without first switching hands.
        ada->activeHand = 1;
        frame();
        clearQueue();
        WIIHand* hand = c.hand == 0 ? bar->leftHand : bar->rightHand;
        const Point origin = hand->screenOrigin();
        // The click takes screen coordinates while the table gives places within the hand. The
        // hand is 140 by 69, so both (70, 45) and (100, 12) fall inside it.
        click(Point(origin.x + c.at.x, origin.y + c.at.y), 2);
        flush();
        EXPECT_EQ(opcodes(), c.expected) << c.label;
        if (!queued().empty() && queued().front().opcode == NetCommand::Reload) {
            EXPECT_EQ(queued().front().secondary, gun->getHandle()) << c.label << ": the weapon in that hand";
        }
    }
}

// Lines come faster than the list shows them in a fight: it follows the
// newest while the player has not scrolled up, and stays where he reads.
TEST_F(GameBarTest, theMessageListFollowsTheNewestLineUnlessScrolledUp) {
    // Remembered because checking the text box below changes the shared option; the last line of
    // the test writes it back.
    const bool minimap = Options::instance().showMinimap;
    bar->mapTextGroup->selectCheckBox(bar->mapBox);
    bar->textBox->setChecked(true, true);
    flush();
    WTextList& list = *bar->messageList();
    ASSERT_TRUE(list.isVisible());
    // Lines of a height, so more of them than the list shows need scrolling.
    controltest::FakeFont font;
    // The bar's own font is kept so it can be put back before the local fake one goes out of
    // scope.
    Font* const barFont = list.markup().font();
    list.setFont(&font);
    list.setText(String(), 0);
    // At the end of the text the offset equals the limit. This also holds while everything fits
    // and both are 0, so the first few lines prove little; the check after the loop makes sure
    // that scrolling did take place.
    const auto newestShown = [&list] { return list.scrollOffset() == list.scrollLimit(); };
    for (int i = 0; i < 12; ++i) {
        bar->addMessage(String(("line " + std::to_string(i)).c_str()), false);
        EXPECT_TRUE(newestShown()) << "after line " << i;
    }
    ASSERT_GT(list.scrollLimit(), 0) << "more lines than the list shows";

    // The wheel over the list scrolls it up: new lines leave the view alone.
    const Point origin = list.screenOrigin();
    const Point over(origin.x + list.width() / 2, origin.y + list.height() / 2);
    MouseWheelEvent up(over.x, over.y, 1.0f, 0, 0);
    manager.evtMouseWheel(&up);
    flush();
    const std::int32_t reading = list.scrollOffset();
    // The wheel must really have moved the view off the end, or the next check would not tell
    // reading from following.
    ASSERT_LT(reading, list.scrollLimit());
    bar->addMessage(String("later"), false);
    EXPECT_EQ(list.scrollOffset(), reading) << "the view stays where the player reads";

    // Scrolled back to the end, it follows again.
    for (int i = 0; i < 20 && !newestShown(); ++i) {
        // Steps down one notch at a time until the end is reached. The limit of 20 turns a list
        // that never gets there into a failed assertion and not an endless loop.
        MouseWheelEvent down(over.x, over.y, -1.0f, 0, 0);
        manager.evtMouseWheel(&down);
        flush();
    }
    ASSERT_TRUE(newestShown());
    bar->addMessage(String("newest"), false);
    EXPECT_TRUE(newestShown());
    list.setFont(barFont);
    Options::instance().showMinimap = minimap;
}

TEST_F(GameBarTest, messagesAreMarkedAndEntityMessagesOnlyForTheViewersOwn) {
    bar->messageList()->setText(String(), 0);
    bar->addMessage(String("first"), false);
    std::vector<std::string> lines = barLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\n") << "an empty list starts with a line feed";
    // The literal is split because a hex escape takes in every hex digit after it: written as one
    // string, the f of "first" would become part of the escape. The b of "boxed" further down
    // needs the same split.
    EXPECT_EQ(lines[1],
              "\x7f"
              "first");

    // A popup message also opens a box over the game.
    const auto boxes = [this] {
        // Counts the message boxes among the game window's children, since the popup is hung there
        // and not on the bar.
        int n = 0;
        for (WWindow* child = main->firstChild(); child != nullptr; child = child->next())
            n += dynamic_cast<WQELMessageBox*>(child) != nullptr ? 1 : 0;
        return n;
    };
    bar->addMessage(String("boxed"), true);
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(barLines().back(),
              "\x7f"
              "boxed");

    BarMember* own = addMember();
    auto* stranger = worldtest::TestUnit::create(Vector3(50.0f, 0.0f, 50.0f));
    worldtest::give(*world, stranger, 2);
    EntityHandle stale = own->getHandle();
    // A changed serial makes a handle that no longer matches the living entity, as if its owner
    // had gone and the place had been reused.
    ++stale.serial;
    struct Case {
        EntityHandle entity;
        const char* text;
        bool added;
    } const cases[] = {{own->getHandle(), "mine", true},
                       {stranger->getHandle(), "theirs", false},
                       {stale, "gone", false},
                       {own->getHandle(), "", false}};
    for (const Case& c : cases) {
        const std::size_t before = barLines().size();
        bar->addEntityMessage(c.entity, String(c.text), false);
        // One line is added for the viewer's own unit. A stranger, an outdated handle and an empty
        // text each leave the list as long as it was.
        EXPECT_EQ(barLines().size(), before + (c.added ? 1 : 0)) << c.text;
    }
}

}  // namespace
