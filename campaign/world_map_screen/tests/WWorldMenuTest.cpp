// The world map menu: which choices are open during an encounter and in
// tough-guy mode, loading and leaving through it, and the encounter that
// holds while it is open and goes on after it.

#include <gtest/gtest.h>

#include "campaign/CampaignWorldServices.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WWorldMenu.h"
#include "campaign/world_map_screen/tests/CampaignScreenFixture.h"
#include "common/FrontEndState.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/net/SessionScreens.h"

namespace {

using campaignscreentest::CampaignScreenTest;
using campaignscreentest::kEscape;

/// The front-most child of the window of that type.
template <class T>
T* frontChild(WWindow* window) {
    // Going backwards from the last child meets the window in front first; dynamic_cast accepts
    // classes derived from T as well.
    for (WWindow* child = window->lastChild(); child != nullptr; child = child->previous())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

// Adds helpers that look among the children of the fixture's screen pointer, so screen must be set
// before menu() or answer() is called. The tests queue steps with then(), and the queue runs while
// a window's own loop is running.
class WorldMenuTest : public CampaignScreenTest {
protected:
    /// Starts a blinking encounter on the screen's view.
    void startEncounter(WCampaignWindow& shown) {
        addForce("raiders", "bad", true, 10000);
        // Whether a check starts an encounter depends on the random seed, so seeds 0 to 199 are
        // tried until the view stops being idle. The limit makes bad luck a failed assertion, not
        // an endless loop.
        for (std::uint32_t seed = 0; shown.isViewIdle() && seed < 200; ++seed) {
            shown.worldView()->random().seed = seed;
            // A time just behind the clock makes the check due; it is set again for each seed so
            // that an earlier try cannot have put it off.
            campaign.nextEncounterCheck = campaign.gameClock - 1;
            shown.worldView()->checkEncounter(400.0f);
        }
        // A fatal assertion leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_FALSE(shown.isViewIdle());
    }
    WWorldMenu* menu() const { return frontChild<WWorldMenu>(screen); }
    /// Presses the box's button with the flag's label, in the box's order.
    void answer(std::size_t place) {
        WQELMessageBox* box = frontChild<WQELMessageBox>(screen);
        ASSERT_NE(box, nullptr);
        ASSERT_LT(place, box->buttons().size());
        // Places count from 0 and results from 1: answer(0) closes the box with 1, answer(1) with
        // 2.
        box->close(static_cast<std::int32_t>(place) + 1);  // a button closes with its place
    }
};

TEST_F(WorldMenuTest, saveIsClosedDuringAnEncounterAndInToughGuyModeWhileTheOtherChoicesStayOpen) {
    // Each row turns on at most one condition, so a closed save button has a single cause.
    struct Case {
        const char* name;
        bool encounter;
        bool toughGuy;
        bool saveOpen;
    } cases[] = {{"idle", false, false, true}, {"encounter", true, false, false}, {"tough guy", false, true, false}};
    for (const Case& c : cases) {
        campaign.toughGuy = c.toughGuy;
        // Removes the raiders that the encounter row added, so the tough-guy row starts without
        // them.
        campaign.randomForces.clear();
        WCampaignWindow& shown = openScreen();
        if (c.encounter) startEncounter(shown);
        // Built directly instead of through Escape, so no loop runs and the test deletes the menu
        // itself.
        auto* opened = new WWorldMenu(&shown, shown.worldView(), &client);
        EXPECT_EQ(opened->saveButton()->isEnabled(), c.saveOpen) << c.name;
        EXPECT_TRUE(opened->loadButton()->isEnabled()) << c.name;
        EXPECT_TRUE(opened->optionsButton()->isEnabled()) << c.name;
        EXPECT_TRUE(opened->exitButton()->isEnabled()) << c.name;
        EXPECT_TRUE(opened->doneButton()->isEnabled()) << c.name;
        delete opened;
    }
}

TEST_F(WorldMenuTest, loadAsksThenTakesTheChosenSaveAndLeavesTheScreenWithSixteen) {
    WCampaignWindow& shown = openScreen();
    bool optionsOpened = false;
    // The steps are queued before execute(), which returns only once the screen has closed.
    then([&] { shown.onKeyPress(kEscape, 0, 0); });
    then([&] { menu()->onOptions(nullptr); });
    then([&] {
        auto* options = frontChild<WOptionsWindow>(screen);
        optionsOpened = options != nullptr;
        if (options != nullptr) options->close(16);
    });
    then([&] { menu()->onLoad(nullptr); });
    then([&] { answer(1); });  // cancel: nothing changes
    // Asking again works only if the cancelled question left the menu open.
    then([&] { menu()->onLoad(nullptr); });
    then([&] { answer(0); });
    then([&] {
        WSaveLoad* load = frontChild<WSaveLoad>(screen);
        ASSERT_NE(load, nullptr);
        EXPECT_FALSE(load->saveMode);
        // Stands for the player picking a file; the same path must turn up in pendingLoadPath at
        // the end.
        load->path = String("/c:/chosen.sav");
        load->close(WSaveLoad::kResultOk);
    });
    const std::int32_t result = shown.execute();
    // The screen's run is over, so the fixture must not reach it through this pointer any more.
    screen = nullptr;
    EXPECT_TRUE(optionsOpened);
    EXPECT_EQ(result, WCampaignWindow::kLeave);
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/chosen.sav");
    // The front end's state is shared by the whole program, so the path is cleared before another
    // test can see it.
    frontEndState().pendingLoadPath = String();
}

TEST_F(WorldMenuTest, escapeInTheOptionsOpenedFromTheMenuLeavesTheMenuOpenBeneath) {
    WCampaignWindow& shown = openScreen();
    bool menuStayed = false;
    bool optionsOpened = false;
    bool optionsClosed = false;
    bool menuOpened = false;
    then([&] {
        menuOpened = menu() != nullptr;
        // The fixture draws no button pictures to click on: the button's action.
        if (menuOpened) menu()->onOptions(nullptr);
    });
    then([&] {
        optionsOpened = frontChild<WOptionsWindow>(screen) != nullptr;
        key(kEscape);
    });
    then([&] {
        WWorldMenu* open = menu();
        // A closed window may stay among the children, marked for deletion, until the deletes are
        // flushed; finding it is not enough to call it open.
        menuStayed = open != nullptr && !open->hasState(WWindow::kDeletePending);
        auto* options = frontChild<WOptionsWindow>(screen);
        optionsClosed = options == nullptr || options->hasState(WWindow::kDeletePending);
    });
    then([&] { key(kEscape); });
    // This first Escape opens the menu, and the queued steps run while it is open.
    key(kEscape);
    manager.flushDeletes();
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(optionsOpened);
    EXPECT_TRUE(optionsClosed) << "Escape in the options is their Cancel";
    EXPECT_TRUE(menuStayed) << "Escape in the options closed the menu beneath";
    EXPECT_EQ(menu(), nullptr) << "Escape closes the menu once the options are gone";
    EXPECT_EQ(frontChild<WOptionsWindow>(screen), nullptr);
    (void)shown;
}

TEST_F(WorldMenuTest, exitAnsweredNoThenDoneLetsTheEncounterResolveAfterItsRemainingTicks) {
    WCampaignWindow& shown = openScreen();
    // Gives the party a journey, so that isTravelling() at the end shows that the encounter did
    // not cancel it.
    shown.worldView()->setDestination(400.0f, 100.0f);
    startEncounter(shown);
    for (int tick = 0; tick < 3; ++tick) shown.worldView()->onEncounterTimer(nullptr);
    // Taken after three ticks, to show later that the menu neither advanced nor restarted the
    // count.
    const std::int32_t counter = shown.worldView()->encounterCounter();

    bool heldWhileOpen = false;
    then([&] {
        // While held, the encounter has its timer stopped, with period 0, and the view paused.
        heldWhileOpen = shown.worldView()->encounterTimer().period == 0 && shown.worldView()->paused;
        menu()->onExit(nullptr);
    });
    then([&] { answer(1); });  // no
    then([&] { menu()->onDone(nullptr); });
    shown.onKeyPress(kEscape, 0, 0);
    manager.flushDeletes();
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_FALSE(shown.worldView()->paused);
    EXPECT_EQ(shown.worldView()->encounterTimer().period, WWorldWindow::kEncounterPeriodMs) << "blinking again";
    EXPECT_EQ(shown.worldView()->encounterCounter(), counter);

    // Without a landscape to fight on, the resolution ends the encounter.
    while (shown.worldView()->encounterCounter() != 0 && shown.worldView()->encounterCounter() < 20)
        shown.worldView()->onEncounterTimer(nullptr);
    // The loop above also stops at 20, so an encounter that never resolves fails here instead of
    // hanging.
    EXPECT_EQ(shown.worldView()->encounterCounter(), 0);
    EXPECT_TRUE(shown.isViewIdle());
    EXPECT_TRUE(shown.worldView()->isTravelling());
}

TEST_F(WorldMenuTest, exitAnsweredYesEndsTheCampaignLoopAndClearsTheCampaign) {
    CoreMission depot;
    depot.name = "depot";
    campaign.coreMissions = {depot};
    WCampaignWindow* shownScreen = nullptr;
    const ClientScreenFactories savedFactories = clientScreenFactories();
    int runs = 0;
    // Replaces the screen's creation, so the test can queue steps for a screen that playCampaign()
    // makes itself and count how often the loop asks for one.
    clientScreenFactories().campaignWindow = [&](Client& running, Server* server) {
        // A loop that went on would come back here: end it, the test has failed.
        if (++runs > 1) return WCampaignWindow::kLeave;
        shownScreen = screen = new WCampaignWindow(&manager, running, server);
        const std::int32_t result = screen->execute();
        screen = nullptr;
        return result;
    };
    // shownScreen is captured by reference and still null here; the factory sets it before the
    // steps run.
    then([&] { shownScreen->onKeyPress(kEscape, 0, 0); });
    then([&] { frontChild<WWorldMenu>(shownScreen)->onExit(nullptr); });
    then([&] {
        WQELMessageBox* box = frontChild<WQELMessageBox>(shownScreen);
        ASSERT_NE(box, nullptr);
        box->close(1);  // yes
    });
    // The program answers the campaign loop from its record through the campaign services.
    struct InstalledServices {
        InstalledServices() { CampaignWorldServices::install(true); }
        ~InstalledServices() { CampaignWorldServices::install(false); }
    };
    {
        // The block takes the services out again as soon as the loop returns, before the checks.
        const InstalledServices services;
        client.playCampaign();
    }
    // Restored ahead of the assertion, which could leave the test early, because the replacement
    // refers to this test's local variables.
    clientScreenFactories() = savedFactories;
    ASSERT_NE(shownScreen, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(campaign.isEmpty()) << "the loop ends and clears the campaign";
    EXPECT_TRUE(campaign.currentMissionFile.empty());
}

}  // namespace
