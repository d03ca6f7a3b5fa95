// The squad selection of a multiplayer game on the headless window manager:
// the squad's limit and slots, the two candidate sets, the countdown on the
// client's clock, Done, the time-out and the exit, and the chat line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/window/MouseEvent.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/net/GameMessages.h"
#include "game/net/SquadCost.h"
#include "game/net/tests/ClientTestSupport.h"
#include "game/world/tests/WorldFixture.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

/// Ready-made characters by their template names, in the order the tests offer them.
const char* const kReadyMadeNames[] = {"mp_br01", "mp_hf02", "mp_hm04", "mp_dc02", "mp_dc04", "mp_dg01",
                                       "mp_go01", "mp_go02", "mp_go03", "mp_go04", "mp_hf03", "mp_hf06",
                                       "mp_hf08", "mp_hf09", "mp_hf10", "mp_hf11", "mp_hf12", "mp_hf13",
                                       "mp_hf14", "mp_hf15", "mp_hm05", "mp_hm07", "mp_hm08", "mp_hm09"};

// Plays a whole squad selection without a display: a test offers characters to the client, opens
// the screen on them, hires and dismisses by clicks or direct calls, and compares slots, texts and
// what the client is about to send. Settings and offers are in place before open(), and the
// screen's time moves only when a test assigns `now` and then calls tick(). Clicks go through the
// window manager and are followed by a flush, so queued events have arrived before the checks.
// When a test ends the selection, closedWith() reads the result while the window still exists and
// then lets the window and the removed entities go.
class MultiRecruitTest : public controltest::ControlTest {
protected:
    MultiRecruitTest() {
        registerEntityClasses();
        manager.setSize(Point(800, 600));
        Language::interfaceTexts.insert(String("name_points"), String("pts"));
        Language::interfaceTexts.insert(String("squad_leaveWatch"), String("Leave? You will watch."));
        // The clock counts in milliseconds: with the 90 seconds set below, a screen opened at 0
        // runs out at `now` = 90000.
        client.clock = [this] { return now; };
        // Defaults for the tests that don't care; a test that does overwrites them before open().
        client.settings.squadSelectTime = 90;
        client.settings.maxSquadMembers = 6;
        client.settings.gamePoints = 500;
        client.settings.customChars = true;
        // The arrows' pictures, so that they take the clicks a person makes.
        for (const char* arrow :
             {"gui/btn/arrowR_up.zar", "gui/btn/arrowR_dn.zar", "gui/btn/arrowL_up.zar", "gui/btn/arrowL_dn.zar"})
            files.set(arrow, controltest::zarImage(Point(30, 30)));
        // And the small buttons' faces (Done, Exit).
        for (int face = 0; face < 11; ++face)
            files.set("gui/btn/small/" + std::to_string(face) + ".zar", controltest::zarImage(Point(130, 25)));
        // The prompts are shared by the whole class, so the replacements stay in force after
        // open() and answer without a real box. The confirm gets the finished text, while the
        // error gets the text's key, which is why tests compare a sentence in one and
        // "squad_outOfTime" in the other.
        WMultiRecruit::prompts().confirm = [this](WWindow*, const String& text) {
            asked.emplace_back(text.c_str());
            return answerYes;
        };
        WMultiRecruit::prompts().error = [this](WWindow*, const String& key) { errors.emplace_back(key.c_str()); };
    }
    ~MultiRecruitTest() override {
        // Reset first, because the replaced functions hold this fixture's `this` and the shared
        // prompts live longer than the fixture.
        WMultiRecruit::prompts() = WMultiRecruit::Prompts();
        while (WWindow* child = manager.firstChild()) delete child;
        // Windows go before the characters, so no portrait or row is left pointing at an entity
        // that is being removed. A screen that a test left open was deleted by the loop above;
        // this takes those already closed and waiting for deletion.
        manager.flushDeletes();
        // What the client's squad step does after any screen.
        for (EntityHandle each : client.availableCharacters)
            if (Entity* entity = liveEntity(each)) entity->remove();
        // remove() alone leaves the entity waiting; this call takes it out of the World. Handles
        // of characters that a finished screen has already removed are skipped above, since
        // liveEntity() gives null for them.
        world->flushDeletedEntities();
    }

    /// An actor offered to the screen; ready-made ones name a multiplayer template.
    EntityHandle offer(const std::string& name, bool readyMade, std::int32_t experience = 0) {
        // The actor belongs to the World, and the test keeps only its handle.
        Actor* actor = Actor::createRegistered();
        EXPECT_NE(actor, nullptr);
        actor->itemType = String("QEL");
        CharacterSheet fresh;
        fresh.resetForCreation(String("QEL"));
        fresh.base.traits[Traits::Experience] = experience;
        fresh.recalculate();
        actor->setAttributes(fresh.base);
        actor->status.hitPoints = 10;
        actor->displayName = String(name.c_str());
        // readyMade changes nothing but this path: "mp_br01" becomes
        // "entities/mplayer/mp_br01.ent", "own0" becomes "user/char/own0.ent". The Done test later
        // finds the same path, with the ending .chr, in what is handed over.
        const std::string path = readyMade ? "entities/mplayer/" + name + ".ent" : "user/char/" + name + ".ent";
        actor->entPath = String(path.c_str());
        // The order of the calls is the order of the indexes by which tests name candidates, so
        // availableCharacters[0] is the first one offered.
        client.availableCharacters.push_back(actor->getHandle());
        return actor->getHandle();
    }
    // The count may be at most 24, the length of the name table; the scrolling tests use it in
    // full.
    void offerReadyMade(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) offer(kReadyMadeNames[i], true);
    }
    // The manager is the parent and owns the screen. `screen` only borrows it, until closedWith()
    // or a delete ends its life.
    WMultiRecruit* open() {
        screen = new WMultiRecruit(&manager, client);
        return screen;
    }
    /// A click at the window's centre (2 the right button), delivered; it must reach the window.
    void clickCentre(WWindow& window, int button = 1) {
        // A failed ASSERT leaves only this helper, not the test that called it, so a missed click
        // is reported here and the test's own checks still run.
        ASSERT_TRUE(driver.click(window, button)) << "it lies under another window";
        flush();
    }
    /// Clicks the candidate's row, scrolled into view.
    void choose(EntityHandle candidate) {
        // The row is looked up anew for each click, because the list holds one set at a time and a
        // row number means nothing after a switch. A negative row says that the candidate is not
        // listed now.
        const std::int32_t row = screen->rowOf(candidate);
        ASSERT_GE(row, 0) << "the candidate is listed";
        screen->list->scrollToItem(row);
        clickCentre(*screen->list->itemAt(row));
    }
    /// Clicks the candidate's row, then the hire arrow.
    void hire(EntityHandle candidate) {
        // Nothing here checks that the hire succeeded; callers compare slots() or memberCount()
        // afterwards.
        choose(candidate);
        clickCentre(*screen->hireButton);
    }
    WQELCheckBox* customCharsBox() const { return screen->customCharsBox; }
    // A copy of the squad in slot order, free slots included as empty handles. Comparisons
    // therefore spell out six entries, which also proves that no gap is left between members.
    std::vector<EntityHandle> slots() const { return {screen->squad.begin(), screen->squad.end()}; }
    std::size_t liveActors() {
        std::size_t count = 0;
        // Free table slots hold null, for which the cast gives null too, and entities already
        // marked deleted don't count. Other actors in the World would be counted as well, so tests
        // compare against a number taken before open().
        for (const EntityTableSlot& slot : world->table())
            if (dynamic_cast<Actor*>(slot.entity) != nullptr && !slot.entity->deleted) ++count;
        return count;
    }
    /// The result the screen closed with; its window is gone afterwards.
    std::int32_t closedWith() {
        // A closed screen has lost its parent but is not freed yet, so its result must be read
        // before flushDeletes(). A screen that is still open gives -1.
        const std::int32_t result = screen->parent() == nullptr ? screen->result() : -1;
        manager.flushDeletes();
        screen = nullptr;
        world->flushDeletedEntities();
        return result;
    }

    // The order matters: members are destroyed from last to first, so the client goes before the
    // World, and the World before the rule tables.
    rulestest::ScopedRuleTables tables;
    worldtest::ScopedWorld world;
    Client client;
    // Milliseconds on the client's clock.
    std::int64_t now = 0;
    WMultiRecruit* screen = nullptr;
    // Texts of the questions asked and keys of the errors shown, oldest first; comparing the whole
    // vector also catches one shown twice.
    std::vector<std::string> asked;
    std::vector<std::string> errors;
    bool answerYes = true;
    guidrive::ScreenDriver driver{manager};
};

TEST_F(MultiRecruitTest, aSquadLimitOfFourStopsHiringAfterFourAndClosesTheLastTwoSlotsOfTheStrip) {
    client.settings.maxSquadMembers = 4;
    offerReadyMade(6);
    open();
    for (std::size_t i = 0; i < 4; ++i) hire(client.availableCharacters[i]);
    EXPECT_EQ(screen->memberCount(), 4);
    choose(client.availableCharacters[4]);
    EXPECT_FALSE(screen->hireButton->isEnabled()) << "a free candidate once four are hired";
    // Called directly, past the disabled arrow, to show that the limit is kept by the hire itself
    // and not just by the button.
    screen->hireSelected();
    EXPECT_EQ(screen->memberCount(), 4);
    // A squad position of -1 means that the character is in no slot.
    EXPECT_EQ(liveEntity(client.availableCharacters[4])->getSquadPosition(), -1);
    for (std::size_t slot = 0; slot < WPortraitWindow::kSlots; ++slot) {
        SCOPED_TRACE(slot);
        const String& image = screen->portraitStrip->portraits[slot]->imageName();
        // The equality tests both sides: slots 4 and 5 must show this picture, and slots 0 to 3
        // must not.
        EXPECT_EQ(image == String("gui/char/no_char"), slot >= 4);
    }
}

TEST_F(MultiRecruitTest, dismissingAMiddleSlotMovesTheNextDownAndItsRowTogglesItOut) {
    offerReadyMade(3);
    open();
    const std::vector<EntityHandle> offered = client.availableCharacters;
    for (EntityHandle each : offered) hire(each);
    ASSERT_EQ(slots(), (std::vector<EntityHandle>{offered[0], offered[1], offered[2], {}, {}, {}}));
    // Slot 1 is emptied and slot 2 moves into it, so {0, 1, 2} becomes {0, 2}. The moved actor's
    // own squad position has to follow, which the slots alone would not show.
    screen->dismiss(1);
    EXPECT_EQ(slots(), (std::vector<EntityHandle>{offered[0], offered[2], {}, {}, {}, {}}));
    EXPECT_EQ(liveEntity(offered[2])->getSquadPosition(), 1);
    EXPECT_EQ(liveEntity(offered[1])->getSquadPosition(), -1);
    // The member's row, activated, takes it out again.
    choose(offered[2]);
    // Choosing a member turns the two arrows round: hire is closed and dismiss is open.
    EXPECT_FALSE(screen->hireButton->isEnabled());
    EXPECT_TRUE(screen->dismissButton->isEnabled());
    clickCentre(*screen->list->itemAt(screen->rowOf(offered[2])), 2);
    EXPECT_EQ(slots(), (std::vector<EntityHandle>{offered[0], {}, {}, {}, {}, {}}));
    EXPECT_EQ(liveEntity(offered[2])->getSquadPosition(), -1);
}

TEST_F(MultiRecruitTest, clicksOnTheStripAndTheRowsHireIntoTheFirstFreeSlotAndDismiss) {
    client.settings.maxSquadMembers = 4;
    offerReadyMade(3);
    open();
    const std::vector<EntityHandle> offered = client.availableCharacters;
    // These clicks go to a bare screen point, so unlike clickCentre() nothing checks which window
    // takes them; the slots compared afterwards tell.
    const auto centreOf = [](WWindow* window) {
        const Point o = window->screenOrigin();
        return Point(o.x + window->width() / 2, o.y + window->height() / 2);
    };
    const auto stripSlot = [&](std::size_t slot) { return centreOf(screen->portraitStrip->portraits[slot]); };
    // An open slot far down the strip takes the chosen candidate into the first free one.
    choose(offered[1]);
    click(stripSlot(3));
    flush();
    EXPECT_EQ(slots(), (std::vector<EntityHandle>{offered[1], {}, {}, {}, {}, {}}));
    // A closed slot (beyond the squad size) takes nobody.
    choose(offered[2]);
    // With a limit of four the open slots are 0 to 3, so slot 5 is closed.
    click(stripSlot(5));
    flush();
    EXPECT_EQ(screen->memberCount(), 1);
    // A right click on a free candidate's row hires it at once; on a member's row it dismisses.
    click(centreOf(screen->list->itemAt(screen->rowOf(offered[2]))), 2);
    flush();
    EXPECT_EQ(slots(), (std::vector<EntityHandle>{offered[1], offered[2], {}, {}, {}, {}}));
    // Dismissing slot 0 moves offered[2] down from slot 1, which is why the last click below again
    // aims at slot 0.
    click(centreOf(screen->list->itemAt(screen->rowOf(offered[1]))), 2);
    flush();
    EXPECT_EQ(slots(), (std::vector<EntityHandle>{offered[2], {}, {}, {}, {}, {}}));
    // A right click on a strip portrait dismisses its member.
    click(stripSlot(0), 2);
    flush();
    EXPECT_EQ(screen->memberCount(), 0);
    EXPECT_FALSE(screen->doneButton->isEnabled());
}

TEST_F(MultiRecruitTest, theCustomBoxListsOneSetAtATimeAndEachSetKeepsItsRowAndScroll) {
    offerReadyMade(24);
    for (int i = 0; i < 20; ++i) offer("own" + std::to_string(i), false);
    open();
    ASSERT_EQ(screen->list->items().size(), 24u) << "the ready-made characters first";
    screen->list->setTopIndex(12);
    screen->list->selectIndex(14, false);
    // Read back rather than taken as 12, since the list may not be able to scroll exactly that
    // far.
    const std::int32_t templateTop = screen->list->getTopIndex();
    ASSERT_GT(templateTop, 0) << "the list scrolled";
    // The box is set and its handler then called by hand, here and in the rounds below.
    customCharsBox()->setChecked(true, false);
    screen->onCustomCharsToggled();
    ASSERT_EQ(screen->list->items().size(), 20u);
    EXPECT_FALSE(WMultiRecruit::isTemplateCharacter(screen->selectedCandidate()));
    // Row and scroll differ from those of the first set, so a position carried over from the other
    // set would be noticed.
    screen->list->setTopIndex(8);
    screen->list->selectIndex(9, false);
    const std::int32_t customTop = screen->list->getTopIndex();
    const EntityHandle customChosen = screen->selectedCandidate();
    // The second round shows that bringing back one set does not overwrite what was remembered for
    // the other.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        customCharsBox()->setChecked(false, false);
        screen->onCustomCharsToggled();
        EXPECT_EQ(screen->list->items().size(), 24u);
        EXPECT_EQ(screen->list->getTopIndex(), templateTop);
        EXPECT_EQ(screen->list->getSelectedIndex(), 14);
        EXPECT_EQ(screen->shownCandidate, screen->selectedCandidate()) << "the row's candidate on show";
        customCharsBox()->setChecked(true, false);
        screen->onCustomCharsToggled();
        EXPECT_EQ(screen->list->getTopIndex(), customTop);
        EXPECT_EQ(screen->selectedCandidate(), customChosen);
    }
}

TEST_F(MultiRecruitTest, aHireLeavesTheListScrolledWhereTheWheelLeftIt) {
    offerReadyMade(24);
    open();
    const Point origin = screen->list->screenOrigin();
    const Point over(origin.x + screen->list->width() / 2, origin.y + screen->list->height() / 2);
    move(over);
    for (int notch = 0; notch < 3; ++notch) {
        MouseWheelEvent wheel(over.x, over.y, -1.0f, 0, 0);
        manager.evtMouseWheel(&wheel);
        flush();
    }
    // The offset is compared, not the top row's index, because the wheel can leave the list
    // standing in the middle of a row.
    const std::int32_t scrolled = screen->list->getScrollOffset();
    ASSERT_GT(scrolled, 0) << "the wheel scrolled the list";
    // The first row whose middle the scrolled list shows: a line cut by the
    // list's top edge is not there to click.
    WWindow* row = nullptr;
    const std::int32_t listTop = screen->list->screenOrigin().y;
    for (std::int32_t i = screen->list->getTopIndex(); row == nullptr && screen->list->itemAt(i) != nullptr; ++i) {
        WWindow* candidate = screen->list->itemAt(i);
        if (guidrive::centreOnScreen(*candidate).y >= listTop) row = candidate;
    }
    ASSERT_NE(row, nullptr);
    // The row is clicked where it stands. choose() would first scroll the list to it and so
    // disturb the very offset under test.
    clickCentre(*row);
    const EntityHandle chosen = screen->selectedCandidate();
    auto* item = dynamic_cast<WRecruitItem*>(row);
    ASSERT_NE(item, nullptr);
    // Ties the screen's choice to the row that was clicked, so the hire below is known to concern
    // a row the player could see.
    ASSERT_EQ(chosen, item->portrait->getEntity()) << "the click chose the row";
    clickCentre(*screen->hireButton);
    ASSERT_EQ(slots()[0], chosen) << "the candidate was hired";
    EXPECT_EQ(screen->list->getScrollOffset(), scrolled) << "the rows stay where the player sees them";
}

TEST_F(MultiRecruitTest, aMembersRowBroughtBackByTheSwitchOffersDismissNotHire) {
    offerReadyMade(2);
    offer("own0", false);
    open();
    const EntityHandle member = client.availableCharacters[0];
    hire(member);
    choose(member);
    // Over to the own characters and back again. The member's row returns without a click, so the
    // arrows have to be set by the switch itself.
    for (const bool custom : {true, false}) {
        customCharsBox()->setChecked(custom, false);
        screen->onCustomCharsToggled();
    }
    ASSERT_EQ(screen->selectedCandidate(), member);
    EXPECT_FALSE(screen->hireButton->isEnabled()) << "a hire would only take the member out and in again";
    EXPECT_TRUE(screen->dismissButton->isEnabled());
}

TEST_F(MultiRecruitTest, theCustomBoxIsHiddenWhenTheGameAllowsNoOwnCharacters) {
    client.settings.customChars = false;
    offerReadyMade(1);
    open();
    EXPECT_FALSE(customCharsBox()->isVisible());
}

TEST_F(MultiRecruitTest, theCountdownShowsTheHostsSelectionTimeDownToZero) {
    client.settings.squadSelectTime = 90;
    offerReadyMade(1);
    open();
    struct Case {
        std::int64_t at;
        const char* shown;
    };
    // The time left is cut down to whole seconds: at 999 there are 89001 ms left, shown as 1:29,
    // and at 89999 the last millisecond shows 0:00. Zero on show is thus not yet the end, which
    // comes at 90000.
    for (const Case& c :
         {Case{0, "1:30"}, Case{999, "1:29"}, Case{30000, "1:00"}, Case{81000, "0:09"}, Case{89999, "0:00"}}) {
        SCOPED_TRACE(c.at);
        now = c.at;
        screen->tick();
        flush();
        EXPECT_STREQ(screen->timerText->text().c_str(), c.shown);
        EXPECT_TRUE(errors.empty()) << "not yet out of time";
    }
    now = 90000;
    screen->tick();
    EXPECT_STREQ(screen->timerText->text().c_str(), "0:00");
    // The message arrives with the flush, not inside tick(), so the error list is compared only
    // after it.
    flush();
    EXPECT_EQ(errors, (std::vector<std::string>{"squad_outOfTime"}));
}

TEST_F(MultiRecruitTest, doneWaitsForSlotZeroThenHandsTheSquadOverInSlotOrderAndLeavesNoEntity) {
    offerReadyMade(4);
    // Counted after the offers, so the four characters are in it and have to be missing at the
    // end.
    const std::size_t before = liveActors();
    open();
    const std::vector<EntityHandle> offered = client.availableCharacters;
    EXPECT_FALSE(screen->doneButton->isEnabled());
    // Called past the disabled button, so the refusal is tested in finish() itself.
    screen->finish();
    EXPECT_TRUE(client.outgoingSetup.empty()) << "nobody chosen, nothing handed over";
    hire(offered[2]);
    hire(offered[0]);
    hire(offered[3]);
    EXPECT_TRUE(screen->doneButton->isEnabled());
    // The squad is 2, 0, 3 in hiring order; without its first member it is 0, 3. Those are mp_br01
    // and mp_dc02 in the name table, the order expected in the setup below.
    screen->dismiss(0);
    EXPECT_TRUE(screen->doneButton->isEnabled()) << "the next member moved into slot 0";
    clickCentre(*screen->doneButton);
    EXPECT_EQ(closedWith(), WMultiRecruit::kChosen);
    std::vector<std::string> sent;
    // The first five bytes of each blob are skipped and the rest is read as the path.
    for (const std::vector<std::uint8_t>& blob : client.outgoingSetup) sent.emplace_back(blob.begin() + 5, blob.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"entities/mplayer/mp_br01.chr", "entities/mplayer/mp_dc02.chr"}));
    // All four leave, the two sent as well as the one dismissed and the one never hired.
    EXPECT_EQ(liveActors(), before - 4) << "every offered character left the World";
    for (EntityHandle each : offered) EXPECT_EQ(liveEntity(each), nullptr);
}

TEST_F(MultiRecruitTest, runningOutOfTimeSaysSoClosesAsLeftAndLeavesNoEntity) {
    offerReadyMade(3);
    const std::size_t before = liveActors();
    open();
    hire(client.availableCharacters[0]);
    now = 90000;
    screen->tick();
    EXPECT_TRUE(errors.empty()) << "the box would run in a frame's tick, where no frame goes on under it";
    // A second tick past the limit, before the first one's message is delivered, must not queue
    // another.
    screen->tick();
    flush();
    EXPECT_EQ(errors, (std::vector<std::string>{"squad_outOfTime"})) << "said once";
    EXPECT_EQ(closedWith(), WMultiRecruit::kLeft);
    EXPECT_TRUE(client.outgoingSetup.empty());
    EXPECT_EQ(liveActors(), before - 3);
}

TEST_F(MultiRecruitTest, aLostSessionEndsTheSelectionAsLeftWithoutASquadOrAnEntity) {
    offerReadyMade(2);
    const std::size_t before = liveActors();
    open();
    hire(client.availableCharacters[0]);
    client.lostSessionKey = String("net_lostSession");
    // `now` is still 0, so the lost session alone can close the screen here, and no error box is
    // expected to be answered.
    screen->tick();
    EXPECT_EQ(closedWith(), WMultiRecruit::kLeft);
    EXPECT_TRUE(client.outgoingSetup.empty());
    EXPECT_EQ(liveActors(), before - 2);
}

TEST_F(MultiRecruitTest, exitAsksFirstAndOnYesLeavesWithoutASquad) {
    offerReadyMade(2);
    const std::size_t before = liveActors();
    open();
    hire(client.availableCharacters[0]);
    answerYes = false;
    clickCentre(*screen->exitButton);
    // The question appears once, with the text the constructor put in for "squad_leaveWatch".
    EXPECT_EQ(asked, (std::vector<std::string>{"Leave? You will watch."})) << "the question says the game is watched";
    ASSERT_NE(screen->parent(), nullptr) << "a no keeps the screen";
    EXPECT_EQ(screen->memberCount(), 1);
    answerYes = true;
    // The refusal left nothing behind: the same button asks again and this time the answer ends
    // the selection.
    clickCentre(*screen->exitButton);
    EXPECT_EQ(closedWith(), WMultiRecruit::kLeft);
    EXPECT_TRUE(client.outgoingSetup.empty());
    EXPECT_EQ(liveActors(), before - 2);
}

TEST_F(MultiRecruitTest, pointsModeShowsTheCandidatesCostAndTheGamesPoints) {
    client.settings.gamePoints = 250;
    const EntityHandle cheap = offer("mp_br01", true);
    open();
    choose(cheap);
    Entity* entity = liveEntity(cheap);
    // Worked out here from the entity's count and base value instead of through
    // squadcost::memberCost(), so the figure on the screen is checked against a second source.
    const std::int64_t cost = std::int64_t{entity->getCount()} * (entity->getValueBase() / 10);
    EXPECT_EQ(std::string(screen->costText->text().c_str()), std::to_string(cost) + " pts");
    EXPECT_STREQ(screen->pointsText->text().c_str(), "250 pts");
}

TEST_F(MultiRecruitTest, thePointsCountDownAndRowsMarkWhatThePointsLeftCannotPay) {
    offerReadyMade(3);
    const EntityHandle member = client.availableCharacters[0];
    const std::int64_t cost = squadcost::memberCost(*liveEntity(member));
    ASSERT_GT(cost, 0);
    struct Case {
        std::int64_t gamePoints;
        bool othersAffordable;
    };
    // In the first case the hire spends everything and leaves 0 points, too few for the others; in
    // the second, a million leaves plenty.
    for (const Case& c : {Case{cost, false}, Case{1000000, true}}) {
        SCOPED_TRACE(c.gamePoints);
        client.settings.gamePoints = static_cast<std::int32_t>(c.gamePoints);
        open();
        EXPECT_EQ(std::string(screen->pointsText->text().c_str()), std::to_string(c.gamePoints) + " pts");
        hire(member);
        EXPECT_EQ(std::string(screen->pointsText->text().c_str()), std::to_string(c.gamePoints - cost) + " pts");
        for (EntityHandle each : client.availableCharacters) {
            // The rows are looked up again after each change, as a pointer kept from before might
            // no longer be the candidate's row.
            const WPortrait* row = dynamic_cast<WRecruitItem*>(screen->list->itemAt(screen->rowOf(each)))->portrait;
            EXPECT_EQ(row->greyed, each == member);
            EXPECT_EQ(row->marked, each != member && !c.othersAffordable) << "a member is taken, never unaffordable";
        }
        choose(client.availableCharacters[1]);
        EXPECT_EQ(screen->hireButton->isEnabled(), c.othersAffordable);
        screen->dismiss(0);
        EXPECT_EQ(std::string(screen->pointsText->text().c_str()), std::to_string(c.gamePoints) + " pts");
        for (EntityHandle each : client.availableCharacters) {
            const WPortrait* row = dynamic_cast<WRecruitItem*>(screen->list->itemAt(screen->rowOf(each)))->portrait;
            EXPECT_FALSE(row->greyed) << "free again";
            // The comparison is strict: a candidate that costs exactly the game's points, as the
            // member does in the first case, is affordable and not marked.
            EXPECT_EQ(row->marked, squadcost::memberCost(*liveEntity(each)) > c.gamePoints);
        }
        // Deleted directly, not closed with a result, so the offered characters stay in the World
        // for the next round to hire from.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(MultiRecruitTest, aCandidateAboveThePointsLeftIsNotHiredByTheArrowOrARightClick) {
    offerReadyMade(2);
    const EntityHandle dear = client.availableCharacters[0];
    // One point short of the cost, the nearest value that must still refuse.
    client.settings.gamePoints = static_cast<std::int32_t>(squadcost::memberCost(*liveEntity(dear)) - 1);
    open();
    choose(dear);
    EXPECT_FALSE(screen->hireButton->isEnabled());
    clickCentre(*screen->hireButton);
    const Point origin = screen->list->itemAt(screen->rowOf(dear))->screenOrigin();
    click(Point(origin.x + 5, origin.y + 5), 2);
    flush();
    EXPECT_EQ(screen->memberCount(), 0);
    screen->hire(0);
    EXPECT_EQ(screen->memberCount(), 0) << "nor by any other way in";
}

TEST_F(MultiRecruitTest, aSquadAboveThePointsClosesDoneAndSaysWhy) {
    Language::interfaceTexts.insert(String("squad_overPoints"), String("Too dear"));
    offerReadyMade(1);
    const EntityHandle member = client.availableCharacters[0];
    const std::int64_t cost = squadcost::memberCost(*liveEntity(member));
    // Exactly the cost: the squad leaves 0 points, which is still allowed.
    client.settings.gamePoints = static_cast<std::int32_t>(cost);
    open();
    hire(member);
    EXPECT_TRUE(screen->doneButton->isEnabled());
    EXPECT_STREQ(screen->overPointsText->text().c_str(), "");
    // The host lowered the points meanwhile.
    client.settings.gamePoints = static_cast<std::int32_t>(cost - 1);
    // The screen works from the client's settings at the moment of the refresh, so the changed
    // points count against members already hired.
    screen->refreshSquad();
    EXPECT_FALSE(screen->doneButton->isEnabled());
    EXPECT_STREQ(screen->overPointsText->text().c_str(), "Too dear");
    // The points left are not held at zero: cost - 1 minus cost shows as -1.
    EXPECT_STREQ(screen->pointsText->text().c_str(), "-1 pts");
    screen->finish();
    EXPECT_TRUE(client.outgoingSetup.empty()) << "no squad above the points goes to the server";
    // The refused finish also leaves the screen open, still a child of the manager.
    EXPECT_EQ(screen->parent(), &manager);
}

// Adds a listening server and joins the client to it over an in-memory network, so chat can travel
// both ways without a real connection.
class MultiRecruitChatTest : public MultiRecruitTest {
protected:
    MultiRecruitChatTest() {
        // The server must be hosting before the client joins; the poll at the end lets it take in
        // the join before a test begins.
        nettest::hostOn(server, hub);
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        server.poll();
    }
    // The client belongs to the base class and outlives the hub and the server, so it has to let
    // go of the network while both still exist.
    ~MultiRecruitChatTest() override { client.detachNetwork(); }

    // Declared before the server, so it is built first and destroyed last.
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    nettest::ListeningServer server;
};

TEST_F(MultiRecruitChatTest, anEmptyLineSendsNothingButStillClearsTheEntry) {
    offerReadyMade(1);
    open();
    struct Case {
        const char* typed;
        std::size_t sent;
    };
    for (const Case& c : {Case{"", 0}, Case{"ready", 1}}) {
        SCOPED_TRACE(c.typed);
        // Drops what earlier traffic left, so the count below covers this line alone.
        server.messages.clear();
        screen->chatEntry->setText(String(c.typed));
        // The entry's event is built by hand and given to the handler, in place of typing and
        // pressing a key.
        TextChangedEvent committed(screen->chatEntry, String(c.typed), 0, 0.0f, 1);
        screen->onChatEntered(&committed);
        server.poll();
        EXPECT_TRUE(screen->chatEntry->text().empty());
        EXPECT_EQ(server.count(gamemessages::ChatAll), c.sent);
    }
}

TEST_F(MultiRecruitChatTest, theChatShowsTheHistoryThenEachLineReceived) {
    // Set before open(), as this is the history the new screen starts with.
    client.chatLog = String("earlier words\n");
    offerReadyMade(1);
    open();
    gamemessages::ChatMessage chat;
    chat.type = gamemessages::ChatAll;
    chat.text = "later words";
    const gamemessages::Bytes message = gamemessages::chat(chat);
    server.sendTo(message.data(), static_cast<std::uint32_t>(message.size()), 0, true);
    // One tick both receives the message and adds it to the chat list.
    screen->tick();
    std::string shown;
    for (const MarkupLine& line : screen->chatList->markup().lines()) shown += std::string(line.text.c_str()) + "|";
    const std::size_t earlier = shown.find("earlier words");
    const std::size_t later = shown.find("later words");
    // Both finds are asserted before the comparison, because npos is the largest value and a
    // missing later line would otherwise pass as coming after the earlier one.
    ASSERT_NE(earlier, std::string::npos) << shown;
    ASSERT_NE(later, std::string::npos) << shown;
    EXPECT_LT(earlier, later);
}

}  // namespace
