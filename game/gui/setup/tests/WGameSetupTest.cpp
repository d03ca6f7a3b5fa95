// The lobby over the in-memory transport: a host's and a guest's client in
// one process, each with its lobby open. What each side may do, the kick
// button, the mission read from the server's path, the ready flags, chat,
// the session limit and the start of the game with everybody's choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "common/Options.h"
#include "common/WImagePullDown.h"
#include "common/WPullDownColorList.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "common/colours/PlayerColours.h"
#include "data/generators/gui/ColourCanvas.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/event/EventManager.h"
#include "engine/exception/Exception.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "game/gui/saveload/WLoadMissionScreen.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/gui/setup/tests/LobbyFixture.h"
#include "game/net/GameMessages.h"
#include "game/net/Recording.h"
#include "game/net/SafeMissionPath.h"
#include "game/net/Server.h"
#include "game/world/World.h"
#include "game/world/tests/MissionFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/TempDir.h"

namespace {

using GameSetupTest = lobbytest::LobbyTest;
using lobbytest::fourSlotHeader;
using lobbytest::headerOnlyMission;

TEST_F(GameSetupTest, aGuestHasOnlyLeaveAndTheReadyBoxTheHostEverythingButTheReadyBox) {
    // Each caption gets a text of its own, so that the lists below tell the buttons apart. The
    // fixture resets the language afterwards.
    Language::interfaceTexts.insert(String("gameSetupLeaveGame"), String("Leave"));
    Language::interfaceTexts.insert(String("gameSetupStartGame"), String("Start"));
    Language::interfaceTexts.insert(String("gameSetupKickPlayer"), String("Kick"));
    Language::interfaceTexts.insert(String("gameSetupChooseMission"), String("Mission"));
    Language::interfaceTexts.insert(String("gameSetupHost"), String("Host"));
    Language::interfaceTexts.insert(String("optionsNet_options"), String("Options"));
    hostAndJoin();
    EXPECT_EQ(buttons(guestLobby), std::vector<std::string>{"Leave"});
    EXPECT_NE(guestLobby->readyCheck, nullptr);
    // The order is that in which the lobby holds its children, so moving a button within the lobby
    // changes this list.
    EXPECT_EQ(buttons(hostLobby), (std::vector<std::string>{"Leave", "Start", "Kick", "Mission", "Options", "Host"}));
    EXPECT_EQ(hostLobby->readyCheck, nullptr);
    EXPECT_EQ(hostLobby->playerList->items().size(), 2u);
    EXPECT_EQ(guestLobby->playerList->items().size(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GameSetupTest, theKickButtonIsHiddenAfterARefreshAndShownOnlyOnAnotherPlayersRow) {
    hostAndJoin();
    ASSERT_EQ(hostLobby->ownRow(), 0);
    EXPECT_FALSE(hostLobby->kickButton->isVisible());
    pick(hostLobby, 1);
    EXPECT_TRUE(hostLobby->kickButton->isVisible());
    pick(hostLobby, 0);
    EXPECT_FALSE(hostLobby->kickButton->isVisible()) << "never on the own row";
    pick(hostLobby, 1);
    // A refresh hides the button even though another player's row stays selected, so the host has
    // to pick the row again before kicking.
    hostLobby->onGameInfo(false);
    EXPECT_FALSE(hostLobby->kickButton->isVisible());
    EXPECT_EQ(hostLobby->playerList->getSelectedIndex(), 1) << "the host keeps its selection";

    // A guest cannot move the selection off its own row.
    ASSERT_EQ(guestLobby->ownRow(), 1);
    pick(guestLobby, 0);
    // The click did select row 0 for a moment; the lobby's handler puts the selection back while
    // pick flushes the events.
    EXPECT_EQ(guestLobby->playerList->getSelectedIndex(), 1);
}

TEST_F(GameSetupTest, aKickedGuestThatIgnoresKickedIsGoneAndTheHostsOwnRowKicksNobody) {
    hostAndJoin();
    pick(hostLobby, 0);
    // Calls the handler directly, past the hidden button, so the handler itself has to refuse the
    // host's own row.
    hostLobby->onKickPlayer(nullptr);
    exchange();
    EXPECT_EQ(hostClient.server->players.size(), 2u);
    pick(hostLobby, 1);
    hostLobby->onKickPlayer(nullptr);
    exchange();
    EXPECT_EQ(hostClient.server->players.size(), 1u);
    EXPECT_EQ(hub.clientIds().size(), 0u) << "the transport let the guest's connection go";
    EXPECT_EQ(hostLobby->playerList->items().size(), 1u);
}

TEST_F(GameSetupTest, aGameWithAPasswordIsHostedAndJoinedOnlyWithThatPassword) {
    hostAndJoin("Secret");
    EXPECT_EQ(hostClient.server->players.size(), 2u);
    EXPECT_EQ(hostLobby->playerList->items().size(), 2u);
    secondGuest.directPlayTransport = [this] { return Ref<Network>(testsupport::MemoryNetwork::create(hub)); };
    std::string refused;
    // The refusal arrives as an exception whose message is a text key. If nothing is thrown, the
    // string stays empty and the comparison below fails.
    try {
        secondGuest.joinNetworkGame(String(), String("wrong"));
    } catch (const Exception& error) {
        refused = error.getMessage().c_str();
    }
    EXPECT_EQ(refused, "net_incorrectPassword");
    exchange();
    EXPECT_EQ(hostClient.server->players.size(), 2u);
}

TEST_F(GameSetupTest, aGuestWhoseSessionIsLostLeavesTheLobby) {
    hostAndJoin();
    // A silent box, so that reporting the lost session does not interrupt the test.
    guestClient.errorBox = [](const Exception&) {};
    // With the session alive a tick must not close the lobby. After the loss it is again the tick
    // that closes it, so the lobby has to be ticked once more.
    guestLobby->tick();
    EXPECT_FALSE(guestLobby->hasState(WWindow::kDeletePending));
    guestClient.sessionLost();
    guestLobby->tick();
    EXPECT_TRUE(guestLobby->hasState(WWindow::kDeletePending));
    EXPECT_EQ(guestLobby->result(), WGameSetup::kLeave);
    // The lobby is marked for deletion, so the pointer is dropped here.
    guestLobby = nullptr;
}

TEST_F(GameSetupTest, theGuestsColourAndSlotReachTheHostsRowsAndStartTakesBothIntoTheGame) {
    hostAndJoin();
    // Colour 2 is the host's (the server's first colour); the guest takes the fourth one offered.
    const std::vector<ColourEntry> offered = guestLobby->colourList->colors();
    ASSERT_EQ(offered.size(), 15u) << "the host's colour is not offered";
    // The offered list leaves out the host's colour 2 and so begins 0, 1, 3, 4. Index 3 is
    // therefore colour 4, which is what the host's row has to show; list index and colour number
    // differ from there on.
    guestLobby->colourList->setSelected(3);
    guestLobby->onColourChanged(nullptr);
    exchange();
    // Entry 0 is the automatic choice, so the mission's second name, South, is entry 2.
    guestLobby->slotList->setSelectedIndex(2);  // South, slot 1, team 1
    guestLobby->onSlotChanged(nullptr);
    exchange();
    ASSERT_EQ(hostLobby->playerList->items().size(), 2u);
    // Refers to the entry held by the host's row, so it is read only while the host's lobby is
    // open and unchanged.
    const PlayerInfo& shown = row(hostLobby, 1)->entry();
    EXPECT_EQ(shown.colourIndex, 4);
    EXPECT_EQ(shown.slot, 1);
    EXPECT_EQ(shown.team, 1);
    EXPECT_STREQ(row(hostLobby, 1)->slotText().c_str(), "South");
    EXPECT_STREQ(row(hostLobby, 1)->teamText().c_str(), "Red");

    hostLobby->onStartGame(nullptr);
    exchange();
    EXPECT_TRUE(errors.empty());
    // The exchange may already have taken the server from starting to running, so either state
    // counts.
    EXPECT_TRUE(hostClient.server->starting || hostClient.server->running);
    EXPECT_TRUE(hostLobby->hasState(WWindow::kDeletePending) || hostLobby->parent() == nullptr);
    EXPECT_TRUE(guestLobby->hasState(WWindow::kDeletePending) || guestLobby->parent() == nullptr);
    // The guest joined last and is therefore at the back of the list. Looking it up by its
    // transport id checks that this path finds the same player.
    PlayerInfo* guest = hostClient.server->findByTransport(playerinfo::transportId(hostClient.server->players.back()));
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->colourIndex, 4);
    EXPECT_EQ(guest->slot, 1);
}

TEST_F(GameSetupTest, startWithAPlayerNotReadyIsRefusedAndAChosenMissionClearsEveryonesReadyFlag) {
    hostAndJoin();
    // A guest joins ready, so the flag has to be taken away before the refusal can be seen.
    guestLobby->readyCheck->setChecked(false, true);
    flush();
    exchange();
    hostLobby->onStartGame(nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"net_playersReady"});
    // The refusal comes before the server is touched; the same game can be started later.
    EXPECT_FALSE(hostClient.server->starting);

    guestLobby->readyCheck->setChecked(true, true);
    flush();
    exchange();
    EXPECT_EQ(playerinfo::lobbyReady(guestClient.ownPlayer), 1);
    // Plays the part of the mission browser: it sets the path as a choice would and confirms. Any
    // other window is left without a choice.
    answer = [](WWindow* window) {
        auto* browser = dynamic_cast<WLoadMissionScreen*>(window);
        if (browser == nullptr) return WGameSetup::kLeave;
        browser->path = String("missions/skirmish4.mis");
        return WGameSetup::kStart;
    };
    hostLobby->onChooseMission(nullptr);
    exchange();
    // The guest never saw the browser. It gets the path from the server and reads the header from
    // its own data.
    EXPECT_STREQ(guestLobby->missionPath().c_str(), "missions/skirmish4.mis");
    EXPECT_EQ(guestLobby->missionHeader().gameType, 1);
    EXPECT_EQ(playerinfo::lobbyReady(guestClient.ownPlayer), 0);
    EXPECT_FALSE(guestLobby->readyCheck->isChecked());
    // The type sits in four bits above the lowest one, so a skirmish, type 1, reads back as 1
    // after the shift and the mask.
    EXPECT_EQ((hostClient.server->sessionInfo[0] >> 1) & 0x0Fu, 1u) << "the session shows the mission's type";
    EXPECT_STREQ(Options::instance().lastMap.c_str(), "missions/skirmish4.mis");
}

TEST_F(GameSetupTest, aLocalNormalGamePutsThePlayerIntoSlotOneWithThatSlotsTeam) {
    hostClient.hostLocalServer();
    auto* lobby = new WGameSetup(&manager, hostClient, hostClient.server, true);
    exchange();
    EXPECT_EQ(hostClient.ownPlayer.slot, 1);
    // The first number in the header's team list is 2, while the slot whose index is 1, South, has
    // team 1. The expected value is thus the first entry's team.
    EXPECT_EQ(hostClient.ownPlayer.team, 2) << "the first slot's team";
    ASSERT_EQ(lobby->playerList->items().size(), 1u);
    EXPECT_EQ(row(lobby, 0)->entry().slot, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GameSetupTest, aLocalLobbySaysThePlayerOnlyWatchesAMissionThatBringsNoSquadOfItsOwn) {
    Language::interfaceTexts.insert(String("gameSetupLocalWatch"), String("You watch this game."));
    // Type 1 brings the sentence and type 0 does not, so both missions are tried, each in a newly
    // hosted local game.
    for (const auto& [mission, watches] :
         std::vector<std::pair<const char*, bool>>{{"missions/skirmish4.mis", true}, {"missions/normal.mis", false}}) {
        SCOPED_TRACE(mission);
        // The lobby takes its mission from this option, so it has to be set before hosting. The
        // fixture restores the old value.
        Options::instance().lastMap = mission;
        hostClient.hostLocalServer();
        auto* lobby = new WGameSetup(&manager, hostClient, hostClient.server, true);
        exchange();
        std::string description;
        for (const MarkupLine& line : lobby->descriptionList->markup().lines()) description += line.text.c_str();
        EXPECT_EQ(description.find("You watch this game.") != std::string::npos, watches) << description;
        while (WWindow* child = manager.firstChild()) delete child;
    }
}

TEST_F(GameSetupTest, aMissingLastMapFallsBackToTheStarterMissionWrittenBackOnlyOnceRead) {
    Options::instance().lastMap = "missions/gone.mis";
    hostClient.hostLocalServer();
    new WGameSetup(&manager, hostClient, hostClient.server, true);
    exchange();
    // The path that was not found is replaced on the server as well, not only in the player's
    // options.
    EXPECT_STREQ(hostClient.server->missionPath.c_str(), WGameSetup::kDefaultMission);
    EXPECT_EQ(errors, std::vector<std::string>{"mission_connect"}) << "no such file in this data";
    EXPECT_STREQ(Options::instance().lastMap.c_str(), WGameSetup::kDefaultMission);

    // Readable, it is kept.
    data.write("missions/assault/uphill battle.mis", headerOnlyMission(fourSlotHeader(1)));
    // Cleared so that the last check can pass only through what the second opening writes. The
    // error list is emptied for the same reason.
    Options::instance().lastMap = String();
    errors.clear();
    while (WWindow* child = manager.firstChild()) delete child;
    // The server from the first half is used again; only the lobby is new, and it has to read the
    // mission afresh.
    auto* lobby = new WGameSetup(&manager, hostClient, hostClient.server, true);
    exchange();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(lobby->missionHeader().gameType, 1);
    EXPECT_STREQ(Options::instance().lastMap.c_str(), WGameSetup::kDefaultMission);
}

TEST_F(GameSetupTest, aMissionTheGuestCannotReadOrMustNotReadShowsMissionConnectOnce) {
    hostAndJoin();
    // Three different failures with the same outcome: a file that exists but holds no valid
    // header, a path that leaves the data folder, and a name that does not end like a mission.
    for (const char* path : {"missions/broken.mis", "../outside.mis", "missions/normal.txt"}) {
        SCOPED_TRACE(path);
        errors.clear();
        // Sets the path on the server directly and sends it out, so the host's own choice of
        // mission cannot filter it first.
        hostClient.server->missionPath = String(path);
        hostClient.server->sendGameSettings(false, 0);
        exchange();
        // One box in each lobby.
        EXPECT_EQ(errors, (std::vector<std::string>{"mission_connect", "mission_connect"}));
        // Game information arrives for many reasons. Repeating it with an unchanged path must not
        // read the file again, or each message would bring up another error box.
        guestLobby->onGameInfo(false);
        EXPECT_EQ(errors.size(), 2u) << "the same path is not read again";
        // After a failed read nothing of the previous mission's header may remain, or the lobby
        // would offer slots of the wrong map.
        EXPECT_TRUE(guestLobby->missionHeader().playerNames.empty());
    }
}

TEST_F(GameSetupTest, anEmptyChatLineSendsNothingAndClearsTheBoxAndALineReachesBothLogs) {
    hostAndJoin();
    const String before = hostClient.chatLog;
    // The event is built by hand, with the text the box would report; the handler reads it
    // directly and no key is pressed.
    TextChangedEvent empty(guestLobby->chatEdit, String(), 0, 0.0f, 1);
    guestLobby->onChatEntered(&empty);
    exchange();
    EXPECT_EQ(hostClient.chatLog, before);
    // The box is filled separately from the event, because the check below wants to see the
    // handler empty it.
    guestLobby->chatEdit->setText(String("hello"));
    TextChangedEvent line(guestLobby->chatEdit, String("hello"), 0, 0.0f, 1);
    guestLobby->onChatEntered(&line);
    // Checked before the exchange: the box is cleared on sending, without waiting for the server.
    EXPECT_TRUE(guestLobby->chatEdit->text().empty());
    exchange();
    // The log holds more than the typed words, so the line is searched for instead of compared.
    EXPECT_NE(std::string(hostClient.chatLog.c_str()).find("hello"), std::string::npos);
    EXPECT_NE(std::string(guestClient.chatLog.c_str()).find("hello"), std::string::npos);
}

TEST_F(GameSetupTest, aLimitLoweredToTheCurrentCountRefusesTheNextJoin) {
    hostAndJoin();
    answer = [](WWindow* window) {
        auto* box = dynamic_cast<WCreateServerBox*>(window);
        if (box == nullptr) return WGameSetup::kLeave;
        box->nameBox->setText(String("Renamed"));
        // Two players are already in the game, so this limit is reached at once. It throws nobody
        // out, as the count at the end shows.
        box->maxClientsBox->setValue(2);
        return WGameSetup::kStart;
    };
    hostLobby->onHostSettings(nullptr);
    EXPECT_STREQ(hostClient.server->sessionName().c_str(), "Renamed");
    EXPECT_EQ(hostClient.server->playerLimit, 2);
    // A client of the test's own, which the fixture neither sets up nor ends. It therefore gets
    // the window manager and transport here, and its session is shut down at the end of the test
    // while the hub still exists.
    Client third;
    third.windowManager = &manager;
    third.directPlayTransport = [this] { return Ref<Network>(testsupport::MemoryNetwork::create(hub)); };
    // The join may fail at once with a network error or be turned down later by the server. Both
    // are accepted; what counts is the number of players after polling.
    try {
        third.joinNetworkGame(String(), String());
    } catch (const XNetwork&) {
        // The transport may refuse it before the server sees it.
    }
    // The fixture's exchange does not know this client, so the test polls it and the server by
    // hand.
    for (int round = 0; round < 20; ++round) {
        hostClient.server->poll();
        third.poll();
    }
    EXPECT_EQ(hostClient.server->players.size(), 2u);
    third.shutdownSession();
}

TEST_F(GameSetupTest, theGameListShowsThePlacesOfTheLobbysMissionWhenTheHostAllowsMore) {
    hostClient.ownPlayer.setName(String("Host"));
    // Allows 16 players, while the fixture's mission has only 4 places.
    hostClient.hostNetworkGame(String("Game"), 16, String());
    hostLobby = new WGameSetup(&manager, hostClient, hostClient.server, false);
    exchange();
    // What another player's entry screen finds: the four-place mission, not the host's 16.
    const Ref<testsupport::MemoryNetwork> seeker = testsupport::MemoryNetwork::create(hub);
    // A bare network object is enough to list sessions, so no client or lobby is needed for the
    // searching player.
    seeker->init(String());
    std::vector<const Network::Session*> sessions;
    seeker->getSessions(sessions);
    ASSERT_EQ(sessions.size(), 1u);
    // The smaller of the two numbers is announced: the mission's 4, not the host's 16.
    EXPECT_EQ(sessions.front()->maxPlayers, 4);
    EXPECT_EQ(hostClient.server->sessionLimit(), 4) << "and a fifth player would be refused";
    EXPECT_EQ(hostClient.server->playerLimit, 16) << "the host's own choice stays for a mission with more places";
}

TEST_F(GameSetupTest, theStarterMultiplayerMissionOffersFourSlotsOnTwoTeamsWithItsTexts) {
    // Replaces the fixture's folder, so the mission can come only from the starter data.
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    ASSERT_TRUE(isSafeMissionPath(String(WGameSetup::kDefaultMission)));
    MPlayerHeader header;
    // ASSERT, since every check below reads the header that this call fills in.
    ASSERT_TRUE(World::readMissionInfo(String(WGameSetup::kDefaultMission), header));
    EXPECT_EQ(header.gameType, MPlayerHeader::Skirmish);
    EXPECT_EQ(header.maxPlayers, 4);
    EXPECT_EQ(header.playerIndices, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(header.playerTeams, (std::vector<std::int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(header.teamNumbers, (std::vector<std::int32_t>{1, 2}));
    EXPECT_NE(header.minimapImage, nullptr);
    // Makes the dictionary open its file through the file manager, and so through the search path
    // set above. The opener is global, so the previous one is kept.
    const Dictionary::FileOpener previous =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    Dictionary speech;
    // EXPECT rather than ASSERT: on a failure the next line still runs and puts the old opener
    // back for other tests.
    EXPECT_TRUE(speech.Load(header.speechFilePath));
    Dictionary::setFileOpener(previous);
    // The header carries text keys, not texts, so each one has to lead to an entry in the
    // mission's own speech file.
    for (const String& key : {header.mapNameKey, header.mapAuthorKey, header.mapDescriptionKey, header.teamNames[0]})
        EXPECT_FALSE(speech.Find(key).empty()) << key.c_str();
}

TEST_F(GameSetupTest, aRowDrawsTheColourOfTheLowFourBitsAndTheTickOnlyWhenReadyBrightened) {
    // A plain grey tick, 10 by 18 pixels, so that the colour expected in the row can be worked
    // out.
    data.write("gui/misc/check.zar", starter::zarBytes(starter::ColourCanvas(10, 18, starter::rgb(200, 200, 200))));
    PlayerInfo entry;
    // 17 is 16 + 1; its low four bits are 1.
    entry.colourIndex = 17;
    // Draws a single row onto an empty picture and returns it. The item belongs to the list and
    // goes with it, while the picture outlives both.
    const auto drawn = [&](const PlayerInfo& shown) {
        auto* list = new WListBox(&manager, Rect(0, 0, 300, 22));
        auto* item = new WSetupItem(shown, String(), String(), EventCallback());
        list->setItems({item});
        auto target = std::make_unique<Image32>(Point(300, 22));
        DrawContext context(target.get(), Rect(0, 0, 300, 22));
        item->draw(context);
        delete list;
        return target;
    };
    const auto plain = drawn(entry);
    const Color one = colorToBytes(playerColours(1).color, 255);
    EXPECT_EQ(plain->getPixel(Point(230, 15)), one) << "17 draws colour 1";
    // An alpha of 0 means that nothing at all was painted where the tick would be.
    EXPECT_EQ(plain->getPixel(Point(3, 8)).a, 0) << "not ready: no tick";

    playerinfo::lobbyReady(entry) = 1;
    entry.colourIndex = 10;  // grey 90: 90 x 1.4 x 200 / 255
    const auto ready = drawn(entry);
    const Color tick = ready->getPixel(Point(3, 8));
    // The product comes to 98.8; the tolerance of 2 allows for rounding between the steps.
    EXPECT_NEAR(tick.r, 99, 2);
    EXPECT_NEAR(tick.g, 99, 2);
    EXPECT_NEAR(tick.b, 99, 2);
}

TEST_F(GameSetupTest, aReadyRowShowsItsNameClearOfTheTickOnTheLineOfItsSlotAndTeam) {
    data.write("gui/misc/check.zar", starter::zarBytes(starter::ColourCanvas(10, 18, starter::rgb(200, 200, 200))));
    controltest::FakeFont font;
    // Puts the recording font into the style while this object lives. It is declared after the
    // font and so is gone before the font is.
    const controltest::LentFont lent(style->font_normal, font);
    PlayerInfo entry;
    entry.setName(String("Wes"));
    playerinfo::lobbyReady(entry) = 1;
    auto* list = new WListBox(&manager, Rect(0, 0, 370, 22));
    auto* item = new WSetupItem(entry, String("Player 1"), String("Team 1"), EventCallback());
    list->setItems({item});
    auto target = std::make_unique<Image32>(Point(370, 22));
    DrawContext context(target.get(), Rect(0, 0, 370, 22));
    item->draw(context);
    delete list;

    // Above the row's foot line.
    std::int32_t tickRight = -1;
    // Looks for the rightmost painted pixel among the first 40 columns, which is taken as the
    // tick's right edge. Row 21 is left out because the line there would count as painted.
    for (std::int32_t y = 0; y < 21; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            if (target->getPixel(Point(x, y)).a != 0) tickRight = std::max(tickRight, x);
    ASSERT_GE(tickRight, 0) << "the tick";
    // ASSERT, because the next line indexes three entries.
    ASSERT_EQ(font.drawn.size(), 3u);
    // Relies on the row drawing its texts in this order: name, slot, team. The names refer to the
    // recorded entries and copy nothing.
    const auto& [name, slot, team] = std::tie(font.drawn[0], font.drawn[1], font.drawn[2]);
    EXPECT_EQ(name.text, "Wes");
    // At least two empty columns have to lie between the tick and the pen position of the name.
    EXPECT_GE(name.pen.x, tickRight + 3) << "the name's first letter touches the tick";
    EXPECT_EQ(name.pen.y, slot.pen.y) << "the name stands a line above its slot";
    EXPECT_EQ(team.pen.y, slot.pen.y);
    // The slot text begins no earlier than the point where the name ends, so the two do not
    // overlap.
    EXPECT_GE(slot.pen.x, name.pen.x + font.textSize(String("Wes")).x);
}

TEST_F(GameSetupTest, ctrlOInTheHostsLobbyAdoptsTheReplaysMissionUnlessItsPathLeavesTheData) {
    // Records one game information message that names the mission and writes the recording to the
    // place where the lobby looks for the last replay. A second call overwrites the first.
    const auto saveReplay = [this](const char* mission) {
        gamemessages::GameInfoMessage info;
        info.missionPath = String(mission);
        const gamemessages::Bytes bytes = gamemessages::gameInfo(info);
        Recording recording;
        recording.recordGameInfo(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        const Ref<StringFile> file = makeRef<StringFile>();
        {
            BOStream out(true, file.get());
            recording.write(out);
        }
        data.write("replays/last.rep", std::string(file->text().c_str(), file->text().length()));
    };
    hostAndJoin();
    saveReplay("../outside.mis");
    // A guest's key press has to do nothing. The single error below is the host's, so a guest that
    // tried to read the replay would add a second one.
    guestLobby->onKeyPress(WGameSetup::kLetterO, 0, WGameSetup::kControlHeld);
    hostLobby->onKeyPress(WGameSetup::kLetterO, 0, WGameSetup::kControlHeld);
    EXPECT_EQ(errors, std::vector<std::string>{"mission_connect"});
    // A refused replay leaves the lobby as it was: it holds no replay and keeps its former
    // mission.
    EXPECT_FALSE(hostLobby->holdsReplay());
    EXPECT_STREQ(hostLobby->missionPath().c_str(), "missions/normal.mis");

    saveReplay("missions/skirmish4.mis");
    hostLobby->onKeyPress(WGameSetup::kLetterO, 0, WGameSetup::kControlHeld);
    EXPECT_TRUE(hostLobby->holdsReplay());
    EXPECT_STREQ(hostLobby->missionPath().c_str(), "missions/skirmish4.mis");
    EXPECT_EQ(hostLobby->missionHeader().gameType, 1);
    // Still the one error from the refused replay; adopting the good one adds none.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(GameSetupTest, withUnrestrictedPathsTheMissionComesFromTheFileDialog) {
    hostAndJoin();
    // The fixture does not restore this global flag, so the test keeps the old value and puts it
    // back itself.
    const bool saved = startState().unrestrictedMissionPaths;
    startState().unrestrictedMissionPaths = true;
    bool browsed = false;
    answer = [&browsed](WWindow* window) {
        // Remembers whether the mission browser appeared in any of the windows, not just in the
        // last one.
        browsed = browsed || dynamic_cast<WLoadMissionScreen*>(window) != nullptr;
        auto* dialog = dynamic_cast<WFileDialog*>(window);
        if (dialog == nullptr) return WGameSetup::kLeave;
        // Goes into the folder and then picks the file by its bare name, as a player would.
        dialog->openFolder(String("missions"));
        dialog->acceptFile(String("skirmish4.mis"));
        return DialogResult::kOpen;
    };
    hostLobby->onChooseMission(nullptr);
    // Put back before the checks, so that their outcome cannot leave the flag set.
    startState().unrestrictedMissionPaths = saved;
    EXPECT_FALSE(browsed);
    // Only the file name is looked for, because the dialog may put a folder of its own form in
    // front.
    EXPECT_NE(std::string(hostClient.server->missionPath.c_str()).find("skirmish4.mis"), std::string::npos);
}

}  // namespace

namespace {

/// What a guest's lobby shows of his own slot: the list's choice and his row's.
struct ShownSlot {
    // -1 stands for nothing selected, so a list that lost its choice differs from one on the
    // automatic entry 0.
    std::int32_t chosen = -1;
    std::string row;
    friend bool operator==(const ShownSlot&, const ShownSlot&) = default;
};

// Googletest finds this function by the argument's type and prints the two parts in words when a
// comparison fails.
void PrintTo(const ShownSlot& shown, std::ostream* out) {
    *out << "list entry " << shown.chosen << ", row \"" << shown.row << "\"";
}

TEST_F(GameSetupTest, theLobbyAfterAGameShowsTheSlotThePlayerChoseInItsListAndOnHisRow) {
    hostAndJoin();
    guestLobby->slotList->setSelectedIndex(2);  // South
    guestLobby->onSlotChanged(nullptr);
    exchange();
    // Reads whichever lobby the pointer names at the time of the call, so the same function serves
    // for the lobby before the game and the one after it.
    const auto shown = [this] {
        ShownSlot now{guestLobby->slotList->getSelectedIndex(), std::string()};
        // Finds the guest's row by his name and not by position, since the order after the game is
        // not what is tested. If he has no row, the text stays empty.
        for (std::int32_t r = 0; r < static_cast<std::int32_t>(guestLobby->playerList->items().size()); ++r)
            if (row(guestLobby, r)->entry().name == guestClient.ownPlayer.name)
                now.row = row(guestLobby, r)->slotText().c_str();
        return now;
    };
    const ShownSlot before = shown();
    ASSERT_EQ(before.row, "South");
    // Entry 0 would also be shown by a newly opened list, and the comparison after the game would
    // then prove nothing.
    ASSERT_GT(before.chosen, 0) << "a slot, not the automatic choice";
    hostLobby->onStartGame(nullptr);
    exchange();
    // The start closed both lobbies; this deletes them. The two pointers are stale until the new
    // lobbies are assigned below.
    manager.flushDeletes();
    // Back from the game, as the multiplayer loop comes back: the session
    // and the lobby start again and each player's lobby opens anew.
    for (Client* client : {&hostClient, &guestClient}) client->resetSession();
    hostClient.server->resetLobby();
    hostLobby = new WGameSetup(&manager, hostClient, hostClient.server, false);
    guestLobby = new WGameSetup(&manager, guestClient, nullptr, false);
    // No message has been exchanged yet, so the lobby has to show the slot from what the client
    // itself still knows.
    EXPECT_EQ(shown(), before) << "as the lobby opens";
    exchange();
    flush();
    // The server's answer redraws the lobby, which must not throw the choice back to the automatic
    // one.
    EXPECT_EQ(shown(), before) << "once the server has answered";
    EXPECT_EQ(row(hostLobby, 1)->entry().slot, 1) << "the host's list keeps it too";
}

/// Which lobby opens first after the game is each machine's own pace: true when the guest's does.
class LobbyAfterGameTest : public lobbytest::LobbyTest, public testing::WithParamInterface<bool> {};

TEST_P(LobbyAfterGameTest, theGuestsLobbyShowsItsTickClearedAndStartWaitsUntilItIsTickedAgain) {
    const bool guestFirst = GetParam();
    hostAndJoin();
    ASSERT_TRUE(guestLobby->readyCheck->isChecked()) << "a guest joins ready";
    hostLobby->onStartGame(nullptr);
    exchange();
    ASSERT_TRUE(errors.empty());
    manager.flushDeletes();
    // Back from the game, as the multiplayer loop comes back.
    for (Client* client : {&hostClient, &guestClient}) client->resetSession();
    // In this order the guest's lobby is already open when the server resets, so the cleared flag
    // has to reach an open window. In the other order the lobby opens afterwards and has to start
    // with the cleared flag.
    if (guestFirst) guestLobby = new WGameSetup(&manager, guestClient, nullptr, false);
    hostClient.server->resetLobby();
    hostLobby = new WGameSetup(&manager, hostClient, hostClient.server, false);
    if (!guestFirst) guestLobby = new WGameSetup(&manager, guestClient, nullptr, false);
    exchange();
    flush();
    EXPECT_FALSE(guestLobby->readyCheck->isChecked());
    ASSERT_EQ(hostLobby->playerList->items().size(), 2u);
    // A copy, because lobbyReady gives write access to the record it is handed and the row's own
    // entry should stay untouched.
    PlayerInfo shownGuest = row(hostLobby, 1)->entry();
    EXPECT_EQ(playerinfo::lobbyReady(shownGuest), 0) << "the host's row of the guest";
    hostLobby->onStartGame(nullptr);
    // The list was empty before, so this is the refusal of this one start.
    EXPECT_EQ(errors, std::vector<std::string>{"net_playersReady"});
    EXPECT_FALSE(hostClient.server->starting);

    guestLobby->readyCheck->setChecked(true, true);
    flush();
    exchange();
    // Drops the expected refusal, so that the check below speaks only of the second start.
    errors.clear();
    hostLobby->onStartGame(nullptr);
    exchange();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(hostClient.server->starting || hostClient.server->running);
}

// Runs the test twice, with false and with true, and so covers both opening orders.
INSTANTIATE_TEST_SUITE_P(EitherLobbyFirst, LobbyAfterGameTest, testing::Bool());

}  // namespace
