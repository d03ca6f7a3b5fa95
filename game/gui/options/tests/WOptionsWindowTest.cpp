// The options window over a World: its pause, Cancel putting every setting
// back, Done handing the match settings over, and the tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/OptionsServices.h"
#include "common/WQELControls.h"
#include "common/WTabGroup.h"
#include "engine/display/Display.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/gui/options/WDisplayOptions.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/options/WSoundOptions.h"
#include "game/world/tests/WorldFixture.h"

namespace {

/// Records what the settings record applies.
class OptionsWindowServices : public OptionsServices {
public:
    // Each override logs one string in call order, so a test can compare both what was applied and
    // in which sequence. Returning true reports the mode change as successful.
    bool setDisplayMode(std::int32_t w, std::int32_t h, std::int32_t bpp) override {
        calls.push_back("mode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bpp));
        return true;
    }
    void setMusicVolume(std::int32_t v) override { calls.push_back("music " + std::to_string(v)); }
    void setLanguageFilter(bool on) override { calls.push_back(on ? "filter on" : "filter off"); }
    std::vector<std::string> calls;
};

// Puts the recording services in place for each test and starts from default options. A test that
// wants other starting values has to write them before it creates the window or page, which read
// them while being built.
class OptionsWindowTest : public controltest::ControlTest {
protected:
    // Members are initialised in declaration order, so services and world already exist when the
    // initialiser of previous_ installs the recorder. Moving previous_ above services would break
    // that.
    OptionsWindowTest() : previous_(setOptionsServices(&services)) {
        manager.setSize(Point(800, 600));
        Options::resetForTests();
    }
    // The windows go first, in the body, because the members are destroyed only after it: an
    // options window lowers the world's pause count as it dies, so the world must still be there.
    ~OptionsWindowTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Options::resetForTests();
        setOptionsServices(previous_);
    }

    OptionsWindowServices services;
    worldtest::ScopedWorld world;

private:
    OptionsServices* previous_;
};

TEST_F(OptionsWindowTest, theWorldStaysPausedExactlyWhileTheWindowExists) {
    // The count is compared with its value before the window, not with zero, so the test holds
    // whatever the fixture's world starts at.
    const std::int32_t before = world->pauseCount;
    auto* window = new WOptionsWindow(&manager);
    EXPECT_EQ(world->pauseCount, before + 1);
    delete window;
    EXPECT_EQ(world->pauseCount, before);
}

TEST_F(OptionsWindowTest, cancelPutsEveryChangedSettingBackAndAppliesIt) {
    Options& o = Options::instance();
    // Set before the window is built, so "Rook" is the value Cancel has to bring back. The other
    // expected values are the defaults left by resetForTests, such as 800x600x32 and music volume
    // 60.
    o.playerName = "Rook";
    auto* window = new WOptionsWindow(&manager);
    o.width = 1024, o.height = 768, o.bpp = 16;
    o.musicVolume = 7;
    o.provider = "another";
    o.languageFilter = true;
    o.gameSettings.difficulty = 3;
    o.playerName = "Changed";
    // Drops anything recorded up to here, leaving only the calls that onCancel makes.
    services.calls.clear();
    window->onCancel();
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.bpp, 32);
    EXPECT_EQ(o.musicVolume, 60);
    EXPECT_EQ(o.provider, String("miles fast 2d positional audio"));
    EXPECT_FALSE(o.languageFilter);
    EXPECT_EQ(o.gameSettings.difficulty, 1);
    EXPECT_EQ(o.playerName, String("Rook"));
    // The comparison covers order as well as content. The restored height is checked only here,
    // through the 600 in the mode string.
    const std::vector<std::string> expected = {"mode 800x600x32", "music 60", "filter off"};
    EXPECT_EQ(services.calls, expected);
    // Closing only marks the window for deletion, so its state can still be read after onCancel.
    EXPECT_TRUE(window->hasState(WWindow::kDeletePending)) << "closed";
}

TEST_F(OptionsWindowTest, doneOutsideAMissionCopiesTheMatchSettingsWithTheOverridesOnlyInALocalGame) {
    auto* window = new WOptionsWindow(&manager);
    Options::instance().gameSettings.difficulty = 3;
    // The expectation is worked out on a copy, so the shared options keep their values without the
    // overrides.
    GameSettings expected = Options::instance().gameSettings;
    expected.applySinglePlayerOverrides();
    window->onDone();
    EXPECT_EQ(world->gameSettings, expected);

    world->multiplayer = 1;
    const GameSettings sent = world->gameSettings;
    auto* network = new WOptionsWindow(&manager);
    std::vector<GameSettings> handed;
    // The callback is set here too, so the empty list below proves that a network game skips it
    // and not merely that nobody was listening.
    network->sendGameSettings = [&handed](const GameSettings& s) { handed.push_back(s); };
    Options::instance().gameSettings.difficulty = 0;
    network->onDone();
    EXPECT_EQ(world->gameSettings, sent) << "a network game keeps what the server sent";
    EXPECT_TRUE(handed.empty());

    world->multiplayer = 0;
    auto* mission = new WOptionsWindow(&manager);
    mission->sendGameSettings = [&handed](const GameSettings& s) { handed.push_back(s); };
    mission->onDone();
    ASSERT_EQ(handed.size(), 1u) << "a mission's settings go to the tick";
    // The 0 was written to the shared options during the network part. That window's Done left it
    // there, so the mission window picks it up without setting it again.
    EXPECT_EQ(handed[0].difficulty, 0);
    EXPECT_EQ(world->gameSettings, sent) << "not before the tick";
}

TEST_F(OptionsWindowTest, switchingTabsKeepsEachPagesControls) {
    auto* window = new WOptionsWindow(&manager);
    EXPECT_TRUE(window->gamePage->isVisible());
    EXPECT_FALSE(window->displayPage->isVisible());
    EXPECT_FALSE(window->soundPage->isVisible());
    // Written straight to the knob's field as a marker. A page built anew would take its knob from
    // the options instead, so the 2 survives only if the page itself is kept.
    window->gamePage->runModeKnob->value = 2;
    // Selecting the tab comes first, because showCurrentTab shows the page of whichever tab the
    // group has selected.
    window->tabGroup->selectCheckBox(window->displayTab);
    window->showCurrentTab();
    EXPECT_TRUE(window->displayPage->isVisible());
    EXPECT_FALSE(window->gamePage->isVisible());
    WGameOptions* page = window->gamePage;
    window->tabGroup->selectCheckBox(window->gameTab);
    window->showCurrentTab();
    EXPECT_EQ(window->gamePage, page);
    EXPECT_EQ(window->gamePage->runModeKnob->value, 2);
}

TEST_F(OptionsWindowTest, gamePageKnobsStartAtTheirSettingsAndTheDefaultButtonResetsTheBlock) {
    Options& o = Options::instance();
    // The values must stand before the page is built, since its knobs take their positions then.
    // The team count and the locked violence level are changed as well, so that resetting only
    // what the knobs show would fail the comparison of the whole block.
    o.runMode = 2, o.gameSettings.difficulty = 3, o.languageFilter = true, o.violenceLocked = true;
    o.gameSettings.numTeams = 7, o.gameSettings.violenceLevel = 3;
    auto* page = new WGameOptions(&manager);
    EXPECT_EQ(page->runModeKnob->value, 2);
    EXPECT_EQ(page->difficultyKnob->value, 3);
    EXPECT_EQ(page->languageFilterKnob->value, 1);
    EXPECT_EQ(page->violenceKnob, nullptr) << "locked";
    page->onDefault(nullptr);
    EXPECT_EQ(o.gameSettings, GameSettings()) << "the whole block, network settings too";
    EXPECT_EQ(page->runModeKnob->value, 0);
    EXPECT_EQ(page->difficultyKnob->value, 1);
    EXPECT_FALSE(o.languageFilter);
}

TEST_F(OptionsWindowTest, displayPageOffersOnlyUnflaggedModesOfTheTwoSizes) {
    // Each refused row fails for a single reason. The windowed one repeats the first row's size
    // and depth, so only its flag can rule it out; 640x480 and 1280x1024 fail by size, and
    // 800x600x24 by depth alone.
    struct Case {
        std::uint8_t flags;
        std::int32_t width, height, depth;
        bool offered;
    } cases[] = {{0, 800, 600, 32, true},  {0, 1024, 768, 16, true},   {DisplayMode::kWindowed, 800, 600, 32, false},
                 {0, 640, 480, 32, false}, {0, 1280, 1024, 32, false}, {0, 800, 600, 24, false}};
    for (const Case& c : cases) {
        DisplayMode mode;
        mode.flags = c.flags, mode.width = c.width, mode.height = c.height, mode.depth = c.depth;
        EXPECT_EQ(WDisplayOptions::isOfferedMode(mode), c.offered) << c.width << "x" << c.height << "x" << c.depth;
    }
    // With only unsuitable sizes to choose from, the list must come back empty; no nearest size is
    // put in its place.
    DisplayMode small, large;
    small.width = 640, small.height = 480, small.depth = 32;
    large.width = 1280, large.height = 1024, large.depth = 32;
    EXPECT_TRUE(WDisplayOptions::offeredModes(std::vector<DisplayMode*>{&small, &large}).empty());
}

TEST_F(OptionsWindowTest, aThreadedCursorShowsNoKnobPositionYetItsHelp) {
    Options::instance().cursorMode = "threaded";
    // Inserted before the mouse moves, so the text is there when the knob looks up its help.
    Language::interfaceTexts.insert(String("optionsDisplayHelp_cursorMode_threaded"), String("drawn by a thread"));
    auto* page = new WDisplayOptions(&manager);
    EXPECT_EQ(page->cursorKnob->value, 2);
    page->cursorKnob->onMouseMove(Point(150, 50), 0);
    EXPECT_EQ(page->cursorKnob->helpText, String("drawn by a thread"));
    // The text table is shared and this fixture does not empty it, so the test removes its own
    // entry.
    Language::interfaceTexts.clear();
    // Both start off so that the default button visibly turns them on. One result is read from the
    // options and the other from its check box, which covers the setting and the control.
    Options::instance().aaTiles = Options::instance().aaSprites = false;
    page->onDefault(nullptr);
    EXPECT_TRUE(Options::instance().aaTiles);
    EXPECT_TRUE(page->antiAliasSpritesBox->isChecked());
    EXPECT_EQ(page->cursorKnob->value, 1);
}

}  // namespace
