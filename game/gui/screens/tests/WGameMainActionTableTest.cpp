// Every key action by name, in one table: what it does to the window id, the
// command queue and the view, for a squad of six in a single-player game in
// real time with the first member selected and no items in hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/WQELMessageBox.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/viewer/WKavdex.h"

namespace {

using gamemaintest::GameMainTest;

// Holds a squad of six that belongs to player 1, with helpers to set and compare the selection by
// index and to find and close a window that an action opened.
class GameMainActionTableTest : public GameMainTest {
protected:
    GameMainActionTableTest() {
        // The fixture's own unit becomes index 0, the member selected before each action. The five
        // others stand at x = 14, 16, 18, 20 and 22.
        members.push_back(unit);
        for (int i = 1; i < 6; ++i) {
            auto* member = worldtest::TestUnit::create(Vector3(12.0f + 2.0f * static_cast<float>(i), 0.0f, 10.0f));
            worldtest::give(*world, member, 1);
            members.push_back(member);
        }
    }
    // The page last shown is remembered in static state, and the cases read it, so it must not
    // carry over to another test.
    ~GameMainActionTableTest() override { WKavdex::resetForTests(); }

    /// Exactly the members of the indices are selected.
    void selectExactly(const std::vector<int>& chosen) {
        for (std::size_t i = 0; i < members.size(); ++i) members[i]->mapFlags &= ~MapObject::kMarked;
        for (int i : chosen) members[static_cast<std::size_t>(i)]->mapFlags |= MapObject::kMarked;
    }
    // The match is exact in both directions: a missing member fails it, and so does an extra one.
    // An empty list is true just when nobody is selected.
    bool selectedAre(const std::vector<int>& chosen) const {
        for (std::size_t i = 0; i < members.size(); ++i) {
            const bool wanted = std::find(chosen.begin(), chosen.end(), static_cast<int>(i)) != chosen.end();
            if (((members[i]->mapFlags & MapObject::kMarked) != 0) != wanted) return false;
        }
        return true;
    }
    /// Closes the first window of the kind on the manager or over the game
    /// window; false when none is open.
    template <class Kind>
    bool closeOpen() {
        // Looks through the manager's children first and then the game window's, because an action
        // may open its window on either.
        for (WWindow* holder : {static_cast<WWindow*>(&manager), static_cast<WWindow*>(main)}) {
            for (WWindow* child = holder->firstChild(); child != nullptr; child = child->next()) {
                if (dynamic_cast<Kind*>(child) == nullptr) continue;
                // The child is deleted and the search ends at once, since asking it for its next
                // sibling would read freed memory. Used as an effect check, this also clears the
                // window away before the next case.
                delete child;
                return true;
            }
        }
        return false;
    }

    std::vector<worldtest::TestUnit*> members;
};

// One row of the table. The constructor gives the last two parts empty defaults, so a plain action
// needs just its name, the window expected afterwards and its opcodes.
struct ActionCase {
    ActionCase(std::string name, std::int32_t window, std::vector<std::uint8_t> queued,
               std::function<bool()> check = {}, std::function<void()> before = {})
        : action(std::move(name)),
          windowAfter(window),
          opcodes(std::move(queued)),
          effect(std::move(check)),
          prepare(std::move(before)) {}

    std::string action;
    std::int32_t windowAfter;
    std::vector<std::uint8_t> opcodes;
    /// The effect beyond the window and the queue; empty when there is none.
    std::function<bool()> effect;
    /// Run before the action, after the common reset.
    std::function<void()> prepare;
};

TEST_F(GameMainActionTableTest, everyActionNameHasItsEffectOnTheWindowTheQueueOrTheView) {
    constexpr std::int32_t kView = InGameWindow::kGameView;
    WGameWorld& view = *main->worldView;
    WGameBar& bar = *main->gameBar;
    // These values are refreshed before each action. The checks capture them by reference and run
    // later, so they compare with the state just before their own case and not with the values at
    // the time the table is built.
    std::size_t postedBefore = 0;
    const auto barLineCount = [&bar] { return bar.messageList()->markup().lines().size(); };
    float zoomBefore = 0.0f;
    int questionsBefore = 0;
    std::vector<ActionCase> cases{
        {"scrollUp", kView, {}, [&] { return view.keyScrolling(0); }},
        {"scrollDown", kView, {}, [&] { return view.keyScrolling(1); }},
        {"scrollRight", kView, {}, [&] { return view.keyScrolling(3); }},
        {"scrollLeft", kView, {}, [&] { return view.keyScrolling(2); }},
        {"sneak", kView, {NetCommand::UseSkillOn}},
    };
    // The position in this array plus one is the skill's index: "lockpick" is 1 and "repair" is 7.
    // These skills wait for a target and queue nothing, unlike "sneak" above, which queues its
    // command at once.
    const char* const armedSkills[] = {"lockpick", "steal", "traps", "firstAid", "doctor", "science", "repair"};
    for (int index = 1; index <= 7; ++index)
        cases.push_back({armedSkills[index - 1], kView, {}, [&view, index] {
                             // The index is captured by value, because the loop variable is gone
                             // by the time the check runs.
                             return view.skillTargeting == 1 && view.activeSkill == index;
                         }});
    for (int slot = 0; slot < 6; ++slot)
        cases.push_back({"select" + std::to_string(slot + 1), kView, {}, [this, slot] { return selectedAre({slot}); }});
    // The first member is selected: its own key takes it away, the others add theirs.
    for (int slot = 0; slot < 6; ++slot)
        cases.push_back({"modSelect" + std::to_string(slot + 1), kView, {}, [this, slot] {
                             // With the first member selected beforehand, "modSelect1" leaves
                             // nobody, while "modSelect3" gives the members 0 and 2.
                             return slot == 0 ? selectedAre({}) : selectedAre({0, slot});
                         }});
    for (int group = 0; group < 5; ++group)
        cases.push_back({"setGroup" + std::to_string(group + 1), kView, {}, [this, group] {
                             // The common reset selects just the first member, so the stored group
                             // must hold that one handle and nothing else.
                             const EntityHandleList& stored = world->players[1].groups[group].members;
                             return stored.size() == 1 && stored[0] == unit->getHandle();
                         }});
    for (int group = 0; group < 5; ++group) {
        // Each group is filled with a member other than the selected one: group 1 recalls member
        // 1, group 5 recalls member 5. The outcome thus differs from the starting selection, and
        // what the setGroup cases stored before is overwritten.
        cases.push_back(
            {"recallGroup" + std::to_string(group + 1),
             kView,
             {},
             [this, group] { return selectedAre({group + 1}); },
             [this, group] { world->players[1].groups[group].members = {members[group + 1]->getHandle()}; }});
    }
    // The remaining actions follow the loops above in table order. The two quick save actions stop
    // the cooldown first: for "quickSave" a running timer is the proof that it acted, and
    // "quickLoad" must not meet the timer that case has started.
    const std::vector<ActionCase> rest{
        {"selectAll",
         kView,
         {},
         [&] {
             return selectedAre({0, 1, 2, 3, 4, 5});
         }},
        {"pause", InGameWindow::kPause, {}},
        {"characterEndTurn/stop", kView, {NetCommand::Stop}},
        {"squadEndTurn", kView, {NetCommand::EndSquadTurn}},
        {"stand", kView, {NetCommand::Stand}},
        {"crouch", kView, {NetCommand::Crouch}},
        {"prone", kView, {NetCommand::GoProne}},
        {"stop", kView, {NetCommand::Stop}},
        {"save", kView, {}, [this] { return closeOpen<WSaveLoad>(); }},
        {"quickSave",
         kView,
         {},
         [this] { return main->quickSaveCooldown.period != 0; },
         [this] { controls::stopTimer(main->quickSaveCooldown); }},
        {"load", kView, {}, [this] { return closeOpen<WSaveLoad>(); }},
        // No quick save yet: the player is told so.
        {"quickLoad",
         kView,
         {},
         [this] { return closeOpen<WQELMessageBox>(); },
         [this] { controls::stopTimer(main->quickSaveCooldown); }},
        {"reload", kView, {}},
        {"toggleTargettedShot", kView, {}},
        {"cycleWeaponModes", kView, {}},
        {"swapHands", kView, {NetCommand::SetActiveHand}},
        {"inventory", InGameWindow::kSquadEquip, {}},
        {"talvorn", InGameWindow::kSkillChooser, {}},
        {"character", InGameWindow::kCharacter, {}},
        {"kavdex", InGameWindow::kWristComputer, {}, [] { return WKavdex::remembered().page == 2; }},
        {"kavdexMap", InGameWindow::kWristComputer, {}, [] { return WKavdex::remembered().page == 3; }},
        {"options", InGameWindow::kOptions, {}},
        {"menu", InGameWindow::kGameMenu, {}},
        {"scores", kView, {}, [this] { return main->playerList == nullptr; }},
        {"help", kView, {}, [] { return WTutor::openTutor() == nullptr; }},
        {"quit", kView, {}, [&] { return questions == questionsBefore + 1; }},
        {"toggleFormation", kView, {}, [&] { return view.formationKeyHeld == 1; }},
        {"printDate", kView, {}, [&] { return barLineCount() > postedBefore; }},
        {"cycleMembers", kView, {}, [&] { return selectedAre({1}); }},
        {"teamChat", kView, {}, [this] { return main->placements.empty(); }},
        {"shout/toggleTurnBased", kView, {NetCommand::StartTurnBased}},
        {"whisper", kView, {}, [this] { return main->placements.empty(); }},
        {"sentryOff", kView, {NetCommand::SetSentryMode}},
        {"sentryScout", kView, {NetCommand::SetSentryMode}},
        {"sentryOn", kView, {NetCommand::SetSentryMode}},
        {"rotateLeft", kView, {NetCommand::Rotate}},
        {"rotateRight", kView, {NetCommand::Rotate}},
        {"useHand1", kView, {}},
        {"useHand2", kView, {}},
        {"toggleMinimap", kView, {}, [&] { return bar.minimapShown(); }},
        {"zoomInMinimap", kView, {}, [&] { return bar.minimap->renderer.scale() > zoomBefore; }},
        {"zoomOutMinimap", kView, {}, [&] { return bar.minimap->renderer.scale() < zoomBefore; }},
    };
    cases.insert(cases.end(), rest.begin(), rest.end());

    // The table names each action once, in the order the actions are compared.
    ASSERT_EQ(cases.size(), keyActionNames().size());
    // The sizes were asserted equal first, so the same index is valid in both lists. Comparing by
    // position also catches a name that was moved or written twice.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].action, keyActionNames()[i]) << i;

    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.action);
        // Each case starts from the same state, because the one before may have left another
        // window open, a scroll running, a skill armed or the minimap showing.
        main->openWindow(kView);
        selectExactly({0});
        view.stopKeyScroll();
        view.formationKeyHeld = 0;
        view.cancelTargetModes();
        // The minimap is hidden again, so "toggleMinimap" has something to show.
        if (bar.minimapShown()) bar.toggleMapText();
        // A scale of 0.5 is set before each case so that zooming in and out start from the same
        // place. The value is read back from the renderer, so the comparison uses what it really
        // holds.
        bar.minimap->renderer.setScale(0.5f);
        zoomBefore = bar.minimap->renderer.scale();
        postedBefore = barLineCount();
        questionsBefore = questions;
        // Runs after the common reset, so a case can change what the reset has set up, and before
        // the queue is measured, so anything it queued would not count as the action's.
        if (c.prepare) c.prepare();
        // The queue keeps growing through the table. Remembering its length here lets the loop
        // below collect just the commands this action has added.
        const std::size_t queued = client.commandQueue().size();
        main->runKeyAction(String(c.action.c_str()));
        EXPECT_EQ(main->currentWindowId(), c.windowAfter);
        std::vector<std::uint8_t> opcodes;
        for (std::size_t i = queued; i < client.commandQueue().size(); ++i)
            opcodes.push_back(client.commandQueue()[i].opcode);
        EXPECT_EQ(opcodes, c.opcodes);
        // Calling an empty std::function throws, so rows without an extra effect are skipped here.
        if (c.effect) {
            EXPECT_TRUE(c.effect());
        }
        // Windows the action has closed are deleted now, so they cannot be found by the search of
        // a later case.
        manager.flushDeletes();
    }
    main->openWindow(kView);
}

}  // namespace
