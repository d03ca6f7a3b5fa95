// The host's rules window over a lobby: what Cancel and Done leave in the
// server, the settings and every player's lobby, how the boxes hold their
// ranges, which controls show in which mode, and the knob and list
// positions of the values they offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WImagePullDown.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/font/FontManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/tests/LobbyFixture.h"
#include "game/net/Server.h"

namespace {

// Puts the starter pictures and texts behind the lobby fixture's own data, so that the window has
// real sizes to click on and its list entries have distinct texts.
class ServerOptionsTest : public lobbytest::LobbyTest {
protected:
    ServerOptionsTest() {
        // The starter pictures give the window, its buttons and boxes their
        // sizes; the starter texts tell its list entries apart.
        fileManager().setSearchPath(String((data.path().string() + ";" + QEL_STARTER_DATA).c_str()));
        std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / "locale/gui/gui_text.txt", std::ios::binary);
        // The parentheses around the first iterator keep this from being parsed as a function
        // declaration.
        const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // EXPECT rather than ASSERT, because ASSERT returns from its function and cannot be used
        // in a constructor.
        EXPECT_TRUE(Language::interfaceTexts.parse(table.c_str(), String("gui_text.txt")));
    }

    /// A click on the label of a knob position, as the player turns it.
    void turnKnob(WRadioButton* knob, std::int32_t position) {
        // Indexed by position without a check, so only 0 to 3 may be passed. The points are
        // relative to the knob and depend on the size its picture gives it.
        static const Point kLabelPoints[4] = {Point(50, 55), Point(120, 32), Point(190, 55), Point(190, 77)};
        click(knob, kLabelPoints[position]);
        flush();
    }
    /// The host's game alone, its lobby open.
    void hostAlone() {
        hostClient.ownPlayer.setName(String("Host"));
        hostClient.hostNetworkGame(String("Game"), 4, String());
        hostLobby = new WGameSetup(&manager, hostClient, hostClient.server, false);
        exchange();
    }
    // The window reads the server's settings as it opens, so a test sets them before this call. It
    // needs a hosted game, because the server is dereferenced. The lobby becomes the parent, and
    // several windows may be open over it at once.
    WGameOptionsWindow* openOver(WGameSetup* lobby, bool hasPointsLimit = true) {
        WGameOptionsWindow::LobbyGame game;
        game.hasPointsLimit = hasPointsLimit;
        return new WGameOptionsWindow(lobby, *hostClient.server, game);
    }
    // The values index the buttons in the order in which the window lists its children, so the
    // order here must follow that of the window.
    enum class Button { kDone, kCancel, kDefault };
    /// Clicks one of the three buttons at the window's foot, in their order.
    void press(WGameOptionsWindow* window, Button which) {
        std::vector<WQELButton*> buttons;
        for (WWindow* child = window->firstChild(); child != nullptr; child = child->next())
            if (auto* button = dynamic_cast<WQELButton*>(child)) buttons.push_back(button);
        // A failed ASSERT leaves only this helper, not the test that called it; it also keeps the
        // index below within range.
        ASSERT_EQ(buttons.size(), 3u);
        click(buttons[static_cast<std::size_t>(which)]);
        flush();
    }
    // Closing only marks a window for deletion. Until the manager flushes its deletes, the window
    // can still be read, which the tests rely on after pressing a button.
    static bool closed(WWindow* window) { return window->hasState(WWindow::kDeletePending); }
    static std::string text(const WWindow* window) { return dialogtest::text(window->text()); }
    static std::string text(const String& s) { return dialogtest::text(s); }
};

TEST_F(ServerOptionsTest, theLobbysButtonOpensTheWindowAndCancelLeavesServerAndStoredSettingsAlone) {
    hostAlone();
    // Changed after the game is hosted, so that a Cancel that wrote the server's settings into the
    // stored ones could be noticed.
    Options::instance().gameSettings.numGames = 7;
    const GameSettings server = hostClient.server->settings;
    const GameSettings stored = Options::instance().gameSettings;
    WGameOptionsWindow* seen = nullptr;
    answer = [&](WWindow* window) {
        auto* options = dynamic_cast<WGameOptionsWindow*>(window);
        // The same prompt serves every modal window of the lobby, so another kind of window gets a
        // plain answer here instead of a crash on null.
        if (options == nullptr) return WGameSetup::kStart;
        seen = options;
        EXPECT_EQ(options->parent(), hostLobby);
        EXPECT_EQ(options->settings(), server) << "a copy of the server's settings";
        EXPECT_EQ(text(options->pointsLimitUnit), text(hostLobby->pointsLimitUnitText()));
        EXPECT_EQ(text(options->pointsLimitUnit), "Kills") << "a type-0 mission without a word of its own";
        turnKnob(options->turnBasedKnob, 2);
        typeInto(options->squadSizeBox, "3");
        options->spectateCheck->setChecked(true, true);
        flush();
        // Shows that the edits did reach the window's copy. Without this, an unchanged server
        // after Cancel would prove nothing.
        EXPECT_EQ(options->settings().turnBasedMulti, 2);
        EXPECT_EQ(options->settings().maxSquadMembers, 3);
        press(options, Button::kCancel);
        EXPECT_TRUE(closed(options));
        return WGameOptionsWindow::kClosed;
    };
    ASSERT_NE(hostLobby->optionsButton, nullptr);
    click(hostLobby->optionsButton);
    flush();
    ASSERT_NE(seen, nullptr) << "the button opens the window";
    // Gives any message that Cancel might have sent the time to arrive before the settings are
    // compared.
    exchange();
    EXPECT_EQ(hostClient.server->settings, server);
    EXPECT_EQ(Options::instance().gameSettings, stored);
}

TEST_F(ServerOptionsTest, theBoxesHoldTheirRangesAndTheGameTimeGoesInWholeMinutesFromOne) {
    hostAlone();
    auto* window = openOver(hostLobby);
    struct Case {
        WWindow* box;
        const char* typed;
        const char* shown;
        // A pointer to member lets one loop check boxes that write to different fields.
        std::int32_t GameSettings::*field;
        std::int32_t value;
    };
    // A value outside the range goes to the nearer end and the box shows the corrected number:
    // squad size holds 1 to 6, so 7 becomes 6, while the number of games and the points limit hold
    // 1 to 100, so 250 becomes 100 and -2 becomes 1. The 4 shows that a value within the range is
    // left alone.
    const Case cases[] = {
        {window->squadSizeBox, "0", "1", &GameSettings::maxSquadMembers, 1},
        {window->squadSizeBox, "7", "6", &GameSettings::maxSquadMembers, 6},
        {window->squadSizeBox, "4", "4", &GameSettings::maxSquadMembers, 4},
        {window->numGamesBox, "101", "100", &GameSettings::numGames, 100},
        {window->numGamesBox, "-2", "1", &GameSettings::numGames, 1},
        {window->pointsLimitBox, "250", "100", &GameSettings::pointsLimit, 100},
        {window->pointsLimitBox, "0", "1", &GameSettings::pointsLimit, 1},
    };
    for (const Case& c : cases) {
        typeInto(c.box, c.typed);
        EXPECT_EQ(text(c.box), c.shown) << c.typed;
        EXPECT_EQ(window->settings().*c.field, c.value) << c.typed;
    }

    // The turn time box is there in turn-based play only.
    turnKnob(window->turnBasedKnob, 1);
    // The box also needs its check box ticked; while hidden it could not be clicked and typed
    // into.
    window->turnTimeCheck->setChecked(true, true);
    flush();
    // The turn time holds 5 to 120 seconds, so 2 is raised and 500 is lowered.
    for (const auto& [typed, seconds] : std::vector<std::pair<const char*, std::int32_t>>{{"2", 5}, {"500", 120}}) {
        typeInto(window->turnTimeBox, typed);
        EXPECT_EQ(window->settings().turnTimeLimit, seconds) << typed;
    }

    // Typed in minutes and stored in seconds, from 1 to 30 minutes: 45 becomes 30 x 60 = 1800, and
    // 0.75 becomes 60. A fraction within the range is kept, since 15.5 x 60 = 930 and the box
    // still shows 15.5.
    const std::vector<std::tuple<const char*, float, const char*>> minutes = {
        {"0.75", 60.0f, "1"}, {"45", 1800.0f, "30"}, {"15.5", 930.0f, "15.5"}, {"-3", 60.0f, "1"}};
    for (const auto& [typed, seconds, shown] : minutes) {
        typeInto(window->gameTimeBox, typed);
        EXPECT_FLOAT_EQ(window->settings().gameTimeLimit, seconds) << typed;
        EXPECT_EQ(text(window->gameTimeBox), shown) << typed;
    }
}

TEST_F(ServerOptionsTest, turnBasedPlayHidesTheSpeedAndShowsTheTurnLimitAndRealTimeTheReverse) {
    hostAlone();
    // Set before the window opens, because the turn time box shows only when both the mode and
    // this limit are on.
    hostClient.server->settings.turnTimeLimitOn = true;
    auto* window = openOver(hostLobby);
    struct Case {
        std::int32_t mode;
        bool speedShown;
    };
    // Real time stands between the two turn-based modes, so the controls have to come back and go
    // away again within one window.
    for (const Case& c : {Case{1, false}, Case{0, true}, Case{2, false}}) {
        turnKnob(window->turnBasedKnob, c.mode);
        flush();
        EXPECT_EQ(window->settings().turnBasedMulti, c.mode);
        for (WWindow* speed : std::vector<WWindow*>{window->speedTitle, window->speedSlider, window->speedPercent})
            EXPECT_EQ(speed->isVisible(), c.speedShown) << c.mode;
        for (WWindow* turn : std::vector<WWindow*>{window->turnTimeTitle, window->turnTimeCheck, window->turnTimeBox,
                                                   window->turnTimeUnit})
            EXPECT_EQ(turn->isVisible(), !c.speedShown) << c.mode;
    }
    // The limit's box goes with its check box.
    window->turnTimeCheck->setChecked(false, true);
    flush();
    EXPECT_TRUE(window->turnTimeCheck->isVisible());
    EXPECT_FALSE(window->turnTimeBox->isVisible());
    EXPECT_EQ(text(window->turnTimeCheck->caption()), "Off");

    // Neither respawning control ever shows; the points limit goes with the mission.
    window->respawningCheck->setChecked(true, true);
    flush();
    EXPECT_FALSE(window->respawningCheck->isVisible());
    EXPECT_FALSE(window->respawnDelayBox->isVisible());
    EXPECT_TRUE(window->pointsLimitBox->isVisible());
    // A second window is needed, since the points limit flag is handed over when the window is
    // made. The first one stays open beneath it.
    auto* withoutLimit = openOver(hostLobby, false);
    EXPECT_FALSE(withoutLimit->pointsLimitBox->isVisible());
    EXPECT_FALSE(withoutLimit->pointsLimitTitle->isVisible());
}

TEST_F(ServerOptionsTest, theSlidersSetFriendlyFireAndSpeedAndShowThemInPercent) {
    hostAlone();
    auto* window = openOver(hostLobby);
    // These are the settings of a freshly hosted game, read before any slider is touched.
    EXPECT_EQ(text(window->friendlyFirePercent), "25%");
    EXPECT_EQ(text(window->speedPercent), "100%");
    struct Case {
        std::int32_t step;  // of the slider's 105
        float friendlyFire, speed;
        const char *firePercent, *speedPercent;
    };
    // Both sliders have 105 steps but different ranges. Friendly fire runs from 0 to 1, so step 60
    // gives 60 / 105 = 0.571, shown as 57%. Speed runs from 0.25 to 2, so the same step gives 0.25
    // + 1.75 x 60 / 105 = 1.25, shown as 125%.
    for (const Case& c : {Case{0, 0.0f, 0.25f, "0%", "25%"}, Case{105, 1.0f, 2.0f, "100%", "200%"},
                          Case{60, 60.0f / 105.0f, 1.25f, "57%", "125%"}}) {
        // The knob's middle sits two pixels into the groove.
        click(window->friendlyFireSlider, Point(c.step + 2, 8));
        click(window->speedSlider, Point(c.step + 2, 8));
        flush();
        EXPECT_FLOAT_EQ(window->settings().friendlyFire, c.friendlyFire) << c.step;
        EXPECT_FLOAT_EQ(window->settings().ctbSpeed, c.speed) << c.step;
        EXPECT_EQ(text(window->friendlyFirePercent), c.firePercent) << c.step;
        EXPECT_EQ(text(window->speedPercent), c.speedPercent) << c.step;
    }
    // The percentage stands clear of its slider, whose knob ends at the far end at 100%.
    for (const auto& [slider, percent] :
         {std::pair<WWindow*, WWindow*>{window->friendlyFireSlider, window->friendlyFirePercent},
          std::pair<WWindow*, WWindow*>{window->speedSlider, window->speedPercent}})
        EXPECT_GE(percent->screenOrigin().x - (slider->screenOrigin().x + slider->width()), 4);
}

TEST_F(ServerOptionsTest, theViolenceLockTakesOnlyTheViolenceKnobAway) {
    hostAlone();
    // Collects the rectangle of every child in order, so that two windows can be compared control
    // by control without naming the controls.
    const auto places = [](WWindow* window) {
        std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> out;
        for (WWindow* child = window->firstChild(); child != nullptr; child = child->next())
            out.emplace_back(child->rect().left, child->rect().top, child->rect().right, child->rect().bottom);
        return out;
    };
    auto* open = openOver(hostLobby);
    ASSERT_NE(open->violenceKnob, nullptr);
    const Rect knob = open->violenceKnob->rect();
    auto expected = places(open);
    // What the locked window should look like is the open one without the knob's rectangle. The
    // knob is a child of the window, so the search finds it, and erase never gets the end
    // iterator.
    expected.erase(
        std::find(expected.begin(), expected.end(), std::make_tuple(knob.left, knob.top, knob.right, knob.bottom)));
    // A global option, put back by the fixture's destructor. It is set before the next window is
    // made, which then has no knob at all rather than a hidden one.
    Options::instance().violenceLocked = true;
    auto* locked = openOver(hostLobby);
    EXPECT_EQ(locked->violenceKnob, nullptr);
    // Equal lists mean that nothing else moved up to fill the gap.
    EXPECT_EQ(places(locked), expected);
    // Nor does Default give the violence back.
    hostClient.server->settings.violenceLevel = 0;
    auto* defaulted = openOver(hostLobby);
    press(defaulted, Button::kDefault);
    EXPECT_EQ(defaulted->settings().violenceLevel, 0);
}

TEST_F(ServerOptionsTest, theSquadPointsListShowsOnlyAnOfferedValue) {
    hostAlone();
    struct Case {
        // The value the server holds, the list entry expected for it, and the text shown; -1 with
        // an empty text means that no entry matches.
        std::int32_t points;
        std::int32_t entry;
        const char* shown;
    };
    for (const Case& c :
         {Case{2000, 5, "2000"}, Case{50, 0, "50"}, Case{150000, 9, "150000"}, Case{123, -1, ""}, Case{0, -1, ""}}) {
        // Each case opens a new window, because the list takes its selection from the settings at
        // that moment.
        hostClient.server->settings.gamePoints = c.points;
        auto* window = openOver(hostLobby);
        EXPECT_EQ(window->gamePointsList->getSelectedIndex(), c.entry) << c.points;
        EXPECT_EQ(dialogtest::text(window->gamePointsList->getSelectedText()), c.shown) << c.points;
        // Opening the window must not replace an unlisted value such as 123 by the nearest entry
        // or by nothing.
        EXPECT_EQ(window->settings().gamePoints, c.points) << "shown is not chosen";
        window->gamePointsList->setSelectedIndex(3);
        // The handler is called by hand with no event, so it has to take the value from the list's
        // selection. Entry 3 stands for 500.
        window->onGamePoints(nullptr);
        EXPECT_EQ(window->settings().gamePoints, 500);
    }
}

TEST_F(ServerOptionsTest, theBandwidthKnobAndTheTimeOfDayListMapTheirValuesBothWays) {
    hostAlone();
    // The positions run against the values: the highest bandwidth, 16, is position 0 and the
    // lowest, 2, is position 3.
    for (const auto& [bandwidth, position] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{16, 0}, {8, 1}, {4, 2}, {2, 3}}) {
        hostClient.server->settings.bandwidth = bandwidth;
        EXPECT_EQ(openOver(hostLobby)->bandwidthKnob->value, position) << bandwidth;
        // Turned there from another position.
        hostClient.server->settings.bandwidth = bandwidth == 4 ? 16 : 4;
        // The window now starts on a value other than the wanted one, so the turn has something to
        // change. For 4 it starts at 16, for the rest at 4.
        auto* window = openOver(hostLobby);
        turnKnob(window->bandwidthKnob, position);
        EXPECT_EQ(window->settings().bandwidth, bandwidth) << position;
    }
    hostClient.server->settings.bandwidth = 1;
    EXPECT_EQ(openOver(hostLobby)->bandwidthKnob->value, -1) << "no position for a value not offered";

    // The first entry stands for -1, so each hour of the day sits one place further on than its
    // rank: 0 is entry 1 and 24 is entry 5. The hours are whole numbers, which a float holds
    // exactly.
    for (const auto& [hour, entry] : std::vector<std::pair<float, std::int32_t>>{
             {-1.0f, 0}, {0.0f, 1}, {6.0f, 2}, {12.0f, 3}, {17.0f, 4}, {24.0f, 5}}) {
        hostClient.server->settings.timeOfDay = hour;
        EXPECT_EQ(openOver(hostLobby)->timeOfDayList->getSelectedIndex(), entry) << hour;
        // Starts from 12, or from 6 when 12 is the hour under test, so that choosing the entry is
        // a real change.
        hostClient.server->settings.timeOfDay = hour == 12.0f ? 6.0f : 12.0f;
        auto* window = openOver(hostLobby);
        window->timeOfDayList->setSelectedIndex(entry);
        window->onTimeOfDay(nullptr);
        EXPECT_FLOAT_EQ(window->settings().timeOfDay, hour) << entry;
    }
    // An hour that the list does not offer selects nothing, as with the bandwidth.
    hostClient.server->settings.timeOfDay = 30.0f;
    EXPECT_EQ(openOver(hostLobby)->timeOfDayList->getSelectedIndex(), -1);
}

TEST_F(ServerOptionsTest, everyTimeOfDayShowsWholeInItsListInTheStarterFont) {
    // Loaded from the starter data and set before the lobby and the window are made, so that the
    // list's label measures with a real font.
    style->font_console = fontManager().getFont(String("font_console"), 0, String("gui/font/small.zar"));
    ASSERT_NE(style->font_console, nullptr);
    hostAlone();
    WGameOptionsWindow* window = openOver(hostLobby);
    const WText* label = window->timeOfDayList->label();
    ASSERT_NE(label->labelFont(), nullptr);
    // Compares the pixel width of each entry with the width of the label, so a longer translation
    // or a narrower list fails here.
    for (const String& entry : window->timeOfDayList->entries())
        EXPECT_LE(label->labelFont()->textSize(entry).x, label->width()) << entry.c_str();
    // The window's label uses the font, so the window is closed and really deleted before the
    // style lets go of the font and the font manager is cleared.
    window->close(0);
    manager.flushDeletes();
    style->font_console = nullptr;
    fontManager().clear();
}

TEST_F(ServerOptionsTest, doneClearsEveryReadyFlagAndEveryLobbyDescribesTheNewRules) {
    hostAndJoin();
    secondGuest.ownPlayer.setName(String("Second"));
    secondGuest.joinNetworkGame(String(), String());
    exchange();
    // Opened after the exchange that completes the join, as hostAndJoin does for the first guest.
    // The manager owns it.
    auto* secondLobby = new WGameSetup(&manager, secondGuest, nullptr, false);
    exchange();
    const std::vector<WGameSetup*> guestLobbies = {guestLobby, secondLobby};
    for (WGameSetup* lobby : guestLobbies) {
        // The lobbies share one screen here: the guests' lie over the host's.
        lobby->hide();
        lobby->readyCheck->setChecked(true, true);
    }
    flush();
    exchange();
    ASSERT_EQ(hostClient.server->players.size(), 3u);
    // The host's own entry has to read ready too, although its lobby has no box for it. Starting
    // from all flags set makes the clearing visible.
    for (PlayerInfo& entry : hostClient.server->players) ASSERT_EQ(playerinfo::lobbyReady(entry), 1);
    // Changes three rules of different kinds, then presses Done. Knob position 0 stands for a
    // bandwidth of 16, which the checks below expect.
    answer = [&](WWindow* window) {
        auto* options = dynamic_cast<WGameOptionsWindow*>(window);
        if (options == nullptr) return WGameSetup::kStart;
        turnKnob(options->turnBasedKnob, 1);
        turnKnob(options->bandwidthKnob, 0);
        typeInto(options->squadSizeBox, "2");
        press(options, Button::kDone);
        EXPECT_TRUE(closed(options));
        return WGameOptionsWindow::kClosed;
    };
    // Called directly instead of through the button. It returns only after the answer above has
    // run, so the exchange that follows carries the new rules.
    hostLobby->onServerOptions(nullptr);
    exchange();

    Server& server = *hostClient.server;
    EXPECT_EQ(server.settings.turnBasedMulti, 1);
    EXPECT_EQ(server.settings.bandwidth, 16);
    EXPECT_EQ(server.frameInterval, 16) << "the server paces its frames by the new bandwidth";
    EXPECT_EQ(Options::instance().gameSettings, server.settings) << "kept for the next session";
    for (PlayerInfo& entry : server.players) {
        // The host is left out, since only the guests have a ready box to tick again.
        if (playerinfo::playerId(entry) != server.hostPlayerId) {
            EXPECT_EQ(playerinfo::lobbyReady(entry), 0);
        }
    }
    // The guests' own records and copies of the settings are checked as well, because they change
    // only if the server's messages arrived.
    for (Client* guest : {&guestClient, &secondGuest}) {
        EXPECT_EQ(playerinfo::lobbyReady(guest->ownPlayer), 0);
        EXPECT_EQ(guest->settings, server.settings);
    }
    for (WGameSetup* lobby : guestLobbies) EXPECT_FALSE(lobby->readyCheck->isChecked());
    for (WGameSetup* lobby : {hostLobby, guestLobby, secondLobby}) {
        std::string description;
        // The bar between lines keeps a search from matching text that runs from one line into the
        // next. The centre of each searched phrase is a markup tag, which the line texts still
        // contain.
        for (const MarkupLine& line : lobby->descriptionList->markup().lines()) description += text(line.text) + "|";
        EXPECT_NE(description.find("Turn-based:<C-> On"), std::string::npos) << description;
        EXPECT_NE(description.find("Squad size<C-> 2"), std::string::npos) << description;
    }
}

TEST_F(ServerOptionsTest, doneWithoutATouchChangesNoSettingAndDefaultGivesTheDefaults) {
    hostAlone();
    GameSettings odd = hostClient.server->settings;
    // Lies between two slider steps: 0.25 x 105 = 26.25, and step 26 would give 0.248. A Done that
    // read the slider back would therefore change it.
    odd.friendlyFire = 0.25f;
    odd.ctbSpeed = 1.3f;
    odd.gameTimeLimit = 930.0f;
    odd.timeOfDay = 17.0f;
    odd.difficulty = 3;
    hostClient.server->settings = odd;
    press(openOver(hostLobby), Button::kDone);
    EXPECT_EQ(hostClient.server->settings, odd) << "the sliders do not round what nobody moved";

    // The first window is closed by Done, so the second part opens its own, again on the odd
    // settings.
    auto* window = openOver(hostLobby);
    typeInto(window->squadSizeBox, "2");
    turnKnob(window->sightKnob, 2);
    window->allowXPCheck->setChecked(true, true);
    flush();
    press(window, Button::kDefault);
    // The whole copy is compared first; the checks after it make sure that the controls were
    // redrawn to match and do not still show the edits.
    EXPECT_EQ(window->settings(), GameSettings());
    EXPECT_EQ(text(window->squadSizeBox), "6");
    EXPECT_EQ(window->sightKnob->value, 0);
    EXPECT_EQ(window->bandwidthKnob->value, 2);
    EXPECT_FALSE(window->allowXPCheck->isChecked());
    EXPECT_EQ(text(window->allowXPCheck->caption()), "Off");
    EXPECT_EQ(text(window->gameTimeBox), "15");
    EXPECT_EQ(window->gamePointsList->getSelectedIndex(), 3);
    EXPECT_EQ(hostClient.server->settings, odd) << "Default changes only the copy";
}

TEST_F(ServerOptionsTest, aLocalGameEditsTheStoredSettingsAndItsServerKeepsTheSinglePlayerOverrides) {
    // A reference, so these assignments change the stored settings themselves. They have to be
    // made before the local server is hosted.
    GameSettings& stored = Options::instance().gameSettings;
    stored.bandwidth = 8;
    stored.gameTimeLimit = 930.0f;
    stored.turnTimeLimit = 40;
    const GameSettings before = stored;
    hostClient.hostLocalServer();
    hostLobby = new WGameSetup(&manager, hostClient, hostClient.server, true);
    exchange();
    ASSERT_FLOAT_EQ(hostClient.server->settings.gameTimeLimit, -1.0f) << "the server plays without limits";
    answer = [&](WWindow* window) {
        auto* options = dynamic_cast<WGameOptionsWindow*>(window);
        if (options == nullptr) return WGameSetup::kStart;
        // The values come from the stored settings: 8 is knob position 1 and 930 seconds are 15.5
        // minutes. Taken from the server, the game time would be the -1 checked above.
        EXPECT_EQ(options->bandwidthKnob->value, 1);
        EXPECT_EQ(text(options->gameTimeBox), "15.5");
        typeInto(options->squadSizeBox, "3");
        press(options, Button::kDone);
        return WGameOptionsWindow::kClosed;
    };
    hostLobby->onServerOptions(nullptr);

    GameSettings kept = before;
    kept.maxSquadMembers = 3;
    EXPECT_EQ(Options::instance().gameSettings, kept) << "no override is stored";
    // The server is expected to hold the newly stored rules with the overrides applied on top, so
    // the squad size reaches it while its limits stay off.
    GameSettings played = kept;
    played.applySinglePlayerOverrides();
    EXPECT_EQ(hostClient.server->settings, played);
    // Holds although the stored bandwidth is 8; in a network game the interval follows the
    // bandwidth.
    EXPECT_EQ(hostClient.server->frameInterval, 1) << "a frame every tick";
}

TEST_F(ServerOptionsTest, everyTextKeyTheWindowLooksUpHasAStarterText) {
    const auto fileText = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    Dictionary starter;
    ASSERT_TRUE(starter.parse(fileText(std::filesystem::path(QEL_STARTER_DATA) / "locale/gui/gui_text.txt").c_str(),
                              String("gui_text.txt")));
    // Reads the window's source text itself, so a key added there is covered without a change
    // here. The build has to define both folders.
    const std::string source = fileText(std::filesystem::path(QEL_SETUP_SOURCES) / "WGameOptionsWindow.cpp");
    // Finds quoted strings that begin with one of the listed prefixes; the first group is the key
    // without its quotes. A key with another prefix, or one put together at run time, is not seen.
    const std::regex key("\"((options|tod_|abrev_|genericGui|mainMenu)[A-Za-z0-9_]*)\"");
    // A set, because the same key may be used in several places.
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), key); it != std::sregex_iterator(); ++it)
        keys.insert((*it)[1].str());
    // An unreadable file gives an empty text and no keys, and the loop below would then pass
    // without checking anything.
    EXPECT_GT(keys.size(), 60u) << "the source was read";
    for (const std::string& k : keys) EXPECT_FALSE(starter.Find(String(k.c_str())).empty()) << k;
}

}  // namespace
