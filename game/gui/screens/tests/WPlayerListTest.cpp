// The player list inside a running game window: the connect list's statuses
// and kick buttons, the score list's team rows, points column and alive
// column, and what a refresh keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "common/WQELButton.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/exception/Exception.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image32.h"
#include "game/gui/screens/WMultiEndScreen.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using widgettest::solidZar;

/// A server that records the kicks it is asked for.
class KickRecordingServer : public Server {
public:
    // Recording replaces the real kick, so a test can compare the exact transport ids asked for
    // and their number. An empty list means no kick was requested.
    void kickPlayer(NetworkPlayerId transportId) override { kicked.push_back(transportId); }
    std::vector<NetworkPlayerId> kicked;
};

/// A world view that shows one player.
class FixedPlayerView : public GameWorldView {
public:
    // Keeps a plain pointer and does not own the player. The test that uses it takes the address
    // after joinWorld() has resized the players array, and the world outlives the view's use.
    explicit FixedPlayerView(Player* player) : player_(player) {}
    Player* viewingPlayer() override { return player_; }
    void centreOnEntity(EntityHandle) override {}

private:
    Player* player_;
};

// The constructor enters each key with itself as its text, so expected strings in the tests are
// simply keys. "net_playerLeft" is not among them: the tests about departed players insert it with
// a real sentence.
constexpr const char* kListTexts[] = {"connectList_connect",
                                      "connectList_players",
                                      "connectList_status",
                                      "connectList_lobby",
                                      "connectList_select",
                                      "connectList_wait",
                                      "connectList_spawn",
                                      "connectList_ready",
                                      "connectList_kick",
                                      "scoreList_score",
                                      "scoreList_teams",
                                      "scoreList_frags",
                                      "scoreList_alive",
                                      "scoreList_lobbyTeam",
                                      "score_title",
                                      "optionsNet_pointsLimit_default",
                                      "optionsNet_pointsLimit_ctf",
                                      "optionsNet_pointsLimit_scavenger",
                                      "scoreList_numGamesWon",
                                      "misc_victory",
                                      "misc_failure",
                                      "genericGui_close"};

// Fixture for a list in a running game window. It changes two program-wide tables, the interface
// texts and the client's screen factories, so it saves both before touching them and puts them
// back in the destructor. Otherwise later tests would see texts that equal their keys and
// factories registered here.
class PlayerListTest : public widgettest::WidgetTest {
protected:
    PlayerListTest() : savedTexts_(Language::interfaceTexts), savedScreens_(clientScreenFactories()) {
        // The style's normal font and `rows` are one and the same object, so whatever a row writes
        // in that font can be read back from rows->drawn.
        style->font_normal = rows = new controltest::FakeFont();
        // The sizes here fix the centred position expected later: a 610 x 460 picture in an 800 x
        // 600 manager starts at ((800 - 610) / 2, (600 - 460) / 2) = (95, 70).
        manager.setSize(Point(800, 600));
        files.set("gui/back/player_list.zar", solidZar(Point(610, 460), Color(20, 20, 20, 255)));
        files.set("gui/misc/ap_dot_front.zar", solidZar(Point(9, 9), Color(255, 255, 255, 255)));
        // Each text is its key, so a row shows which one it looked up.
        Language::interfaceTexts.clear();
        for (const char* key : kListTexts) Language::interfaceTexts.insert(String(key), String(key));
        StandInScreen::resetForTests();
        // The front end's windows, as the program registers them.
        registerMultiplayerWindows();
    }
    ~PlayerListTest() override {
        clientScreenFactories() = savedScreens_;
        StandInScreen::resetForTests();
        Language::interfaceTexts = savedTexts_;
    }

    /// Runs the body while the client's in-game window is open.
    void inGameWindow(const std::function<void()>& body) {
        StandInScreen::script("WGameMain", StandInScreen::kOk, body);
        client.runGameWindow();
    }

    // The player id and the transport id are separate numbers: the id tells whether a row is the
    // local player's, the transport id is what a kick is sent to. Tests give them different values
    // so that a mix-up shows.
    static PlayerInfo entry(const char* name, std::int32_t id, NetworkPlayerId transport) {
        PlayerInfo info;
        info.setName(String(name));
        playerinfo::setPlayerId(info, id);
        playerinfo::setTransportId(info, transport);
        playerinfo::inGame(info) = 1;
        return info;
    }

    /// Human players 1.. in use, with the teams (0 none) and whether each is in the game.
    void joinWorld(const std::vector<std::pair<int, bool>>& teams) { joinWorld(*world, teams); }
    // Takes the world as a parameter because one test must fill the World that exists during the
    // session and not the one the fixture began with.
    static void joinWorld(World& into, const std::vector<std::pair<int, bool>>& teams) {
        // One slot more than there are entries, since slot 0 is left alone: teams[0] goes to
        // players[1], which gets the name "player1" and the id 1. Three entries therefore need a
        // size of 4.
        into.resizePlayers(static_cast<std::int32_t>(teams.size()) + 1);
        for (std::size_t i = 0; i < teams.size(); ++i) {
            Player& player = into.players[i + 1];
            player.controlType = Player::Human;
            player.info.inUse = 1;
            player.info.setName(String(("player" + std::to_string(i + 1)).c_str()));
            player.info.team = static_cast<std::uint16_t>(teams[i].first);
            player.info.setupBytes5to6[0] = teams[i].second ? 1 : 0;
            playerinfo::setPlayerId(player.info, static_cast<std::int32_t>(i) + 1);
        }
        // The score table is reset last, when names, teams and ids are in place, so it does not
        // start from half-filled players.
        into.scoreTable.reset();
    }

    /// The texts a row draws, each with its left edge.
    std::vector<std::pair<int, std::string>> drawnTexts(WListItem& item) {
        // The font's record grows with each draw, so it is emptied first; otherwise texts of an
        // earlier row would be returned with this one's.
        rows->drawn.clear();
        item.setStyle(style.get());
        // A row that already has a width keeps it, which lets a test draw a 536 pixel row. A row
        // without one gets the 550 pixels the columns are laid out for. The canvas is as large as
        // the row and starts at its origin, so the returned left edges are relative to the row.
        if (item.width() == 0) item.setSize(Point(550, playerlist::kRowHeight));
        Image32 canvas(Point(item.width(), item.height()));
        DrawContext context(&canvas, Rect(0, 0, item.width(), item.height()));
        item.draw(context);
        std::vector<std::pair<int, std::string>> texts;
        for (const auto& d : rows->drawn) texts.emplace_back(d.pen.x, d.text);
        return texts;
    }

    /// A point on the row's kick button, on screen.
    static Point kickPoint(const WPlayerWait& row) {
        // The row must have a kick button, which the callers assert first. The button is 50 wide
        // and 18 high, so 10 across and 5 down from its corner lies inside it. The screen origin
        // is read at the time of the call, so the list must already be where it will be clicked.
        const Point origin = row.kickButton()->screenOrigin();
        return Point(origin.x + 10, origin.y + 5);
    }

    /// The bar colour of a team row.
    Color barColour(WListItem& item) {
        // The row is given a size here whatever it had before, drawn on a canvas of its own, and
        // one pixel near its left edge is read while the canvas is locked.
        item.setSize(Point(550, playerlist::kRowHeight));
        Image32 canvas(Point(item.width(), item.height()));
        DrawContext context(&canvas, Rect(0, 0, item.width(), item.height()));
        item.draw(context);
        ImageLock lock(canvas);
        return canvas.getPixel(Point(5, 9));
    }

    /// The text of the heading whose rectangle starts at (left, 65); "" when there is none.
    static std::string heading(WWindow& list, int left) {
        // Both the left edge and the top must match, so a heading of another column or a text on
        // another line is not taken. The first match is returned, and the result is a std::string
        // of its own that does not depend on the window staying open.
        for (WWindow* child = list.firstChild(); child != nullptr; child = child->next()) {
            if (dynamic_cast<WText*>(child) != nullptr && child->rect().left == left && child->rect().top == 65)
                return child->text().c_str();
        }
        return "";
    }

    // The fake font also installed as style->font_normal; drawnTexts() empties and reads its
    // record.
    controltest::FakeFont* rows;
    worldtest::ScopedWorld world;
    // Declared after the world, so it is destroyed before it.
    Client client;

private:
    Dictionary savedTexts_;
    ClientScreenFactories savedScreens_;
};

// The statuses are tested in a fixed order and the first that applies wins: not in the game gives
// lobby, no setup gives select, loaded gives ready whether spawned or not, then spawned gives
// spawn, and the rest is wait. The first case has the other three flags set and still shows lobby
// with 0 dots.
TEST_F(PlayerListTest, aConnectRowShowsTheFirstMatchingStatusAndItsDots) {
    struct Case {
        bool inGame, setupReceived, loaded, spawned;
        const char* status;
        int dots;
    };
    const Case cases[] = {
        {false, true, true, true, "connectList_lobby", 0}, {true, false, true, true, "connectList_select", 1},
        {true, true, true, true, "connectList_ready", 4},  {true, true, true, false, "connectList_ready", 4},
        {true, true, false, true, "connectList_spawn", 3}, {true, true, false, false, "connectList_wait", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The flags are passed by position and not in the order of the Case fields: setup and
        // loaded come before the colour, while in-game and spawned come after the transport id 7.
        WPlayerWait row(style.get(), String("Ann"), c.setupReceived, c.loaded, ColorVector::white, false, 7, c.inGame,
                        c.spawned, {});
        EXPECT_STREQ(row.statusText.c_str(), c.status);
        EXPECT_EQ(row.dots, c.dots);
        // The name starts at 18 and the status at 350. Dots are not text, so they do not appear
        // here and are checked through row.dots.
        EXPECT_EQ(drawnTexts(row), (std::vector<std::pair<int, std::string>>{{18, "Ann"}, {350, c.status}}));
    }
}

// The kick button sits against the row's right edge, 50 wide, so the status box ends where the
// button begins: 350 to 500 in a row of 550, and 350 to 486 in one of 536. On the local player's
// own row there is no button and the box runs on to the row's edge.
TEST_F(PlayerListTest, aRowsTextsHaveRoomInsideTheRowAndClearOfItsKickButton) {
    // Rows beside the list's scroll bar are narrower than the 550 the columns were laid out for.
    for (const std::int32_t width : {550, 536}) {
        SCOPED_TRACE(width);
        WPlayerWait kickable(style.get(), String("Ann"), false, false, ColorVector::white, false, 7, true, false,
                             [](NetworkPlayerId) {});
        WPlayerWait own(style.get(), String("Bo"), false, false, ColorVector::white, true, 8, true, false,
                        [](NetworkPlayerId) {});
        // The sizes are set before layout(), which then places the button and the boxes for that
        // width.
        for (WPlayerWait* row : {&kickable, &own}) {
            row->setSize(Point(width, playerlist::kRowHeight));
            row->layout();
        }
        ASSERT_NE(kickable.kickButton(), nullptr);
        // "Choosing squad" is wider than 80 pixels: the status runs on to the kick button.
        EXPECT_EQ(kickable.statusBox(), Rect(350, 1, kickable.kickButton()->rect().left, 17));
        EXPECT_EQ(own.statusBox(), Rect(350, 1, width, 17));
        ScoreRow stats;
        stats.playerName = "Cy";
        // The numbers after the stats are frags 4, alive 2 and dead 1; the last argument is the
        // points, 5. The alive column shows the living out of the total, 2 / (2 + 1), hence "2/3".
        WPlayerItem score(stats, 4, 2, 1, ColorVector::white, false, 5);
        score.setSize(Point(width, playerlist::kRowHeight));
        EXPECT_EQ(score.aliveBox(), Rect(450, 1, width, 17));
        EXPECT_EQ(drawnTexts(score),
                  (std::vector<std::pair<int, std::string>>{{18, "Cy"}, {250, "5"}, {350, "4"}, {450, "2/3"}}));
    }
}

// A button needs three things at once: this client hosts, the row is not the local player's, and
// the transport id is not 0. The first case meets them, and each of the others breaks exactly one,
// so a failure points at the condition concerned.
TEST_F(PlayerListTest, onlyTheHostSeesKickButtonsAndOnlyOnOtherConnectedPlayersRows) {
    struct Case {
        const char* name;
        bool hosting;
        std::int32_t playerId;
        NetworkPlayerId transport;
        bool button;
    };
    const Case cases[] = {
        {"another player, hosted", true, 2, 77, true},
        {"the local player", true, 1, 77, false},
        {"a client that does not host", false, 2, 77, false},
        {"no connection (transport 0)", true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server lives for one pass of the loop, so client.server is set back to null before
        // the pass ends. Without that the client would keep a pointer to a destroyed object.
        KickRecordingServer host;
        client.server = c.hosting ? &host : nullptr;
        client.ownPlayerId = 1;
        client.players = {entry("Bo", c.playerId, c.transport)};
        inGameWindow([&] {
            auto* list = new WPlayerList(&manager, true, client);
            list->centreInParent();
            ASSERT_EQ(list->listBox()->items().size(), 1u);
            auto* row = dynamic_cast<WPlayerWait*>(list->listBox()->itemAt(0));
            ASSERT_NE(row, nullptr);
            // Cases without a button end here; the click and the kick are checked for the hosted
            // row of another player alone.
            ASSERT_EQ(row->kickButton() != nullptr, c.button);
            if (!c.button) return;
            EXPECT_EQ(row->kickButton()->rect(), Rect(row->width() - 50, 0, row->width(), 18)) << "at the right edge";
            click(kickPoint(*row));
            flush();
            // Exactly one kick, and it carries the transport id 77, not the player id 2.
            EXPECT_EQ(host.kicked, std::vector<NetworkPlayerId>{77});
            list->close(16);
        });
        client.server = nullptr;
        manager.flushDeletes();
    }
}

// The order of calls is the test. The click is made while the old row exists, the refresh then
// replaces the rows, and only after that does flush() let the pending press be handled. A kick
// sent now would come from a row that is no longer in the list.
TEST_F(PlayerListTest, aKickPressedOnARowThatARefreshReplacedDoesNothing) {
    KickRecordingServer host;
    client.server = &host;
    client.ownPlayerId = 1;
    client.players = {entry("Al", 1, 10), entry("Bo", 2, 20)};
    inGameWindow([&] {
        auto* list = new WPlayerList(&manager, true, client);
        // Row 1 is Bo. Row 0 is Al, the local player with id 1, who has no kick button to press.
        auto* row = dynamic_cast<WPlayerWait*>(list->listBox()->itemAt(1));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->kickButton(), nullptr);
        click(kickPoint(*row));
        list->refresh();
        flush();
        manager.flushDeletes();
        // A second flush after the old rows are deleted, so that nothing still waiting at that
        // point can cause a kick either.
        flush();
        EXPECT_TRUE(host.kicked.empty());
        list->close(16);
    });
    // The host is a local of this test while the client belongs to the fixture and outlives it, so
    // the pointer is dropped here.
    client.server = nullptr;
}

// Groups come in the order team 0, team 1, team 2, then players without a team. Team 0 gets no
// team row, so player1 stands first on its own; the players with no team are gathered under the
// lobby row at the end.
TEST_F(PlayerListTest, theScoreListGroupsPlayersUnderTeamRowsColouredForTheViewer) {
    // Player 1 has team 0, players 2 and 3 none (never in the game), 4 team 1, 5 team 2.
    joinWorld({{0, true}, {0, false}, {0, false}, {1, true}, {2, true}});
    // Two names to cover both ways of showing one: "team_blue" has a speech text and appears as
    // "Blue Berets", while "team_red" has none and appears as it is.
    world->teams[1].name = "team_blue";
    world->teams[2].name = "team_red";
    world->speechTexts.insert(String("team_blue"), String("Blue Berets"));
    world->mplayerHeader.pointsLimitOn = 0;
    // Player 4 is both the client's own player and the one the world view shows, so the row marked
    // as local and the team coloured as the viewer's belong together.
    client.ownPlayerId = 4;
    auto view = std::make_shared<FixedPlayerView>(&world->players[4]);
    inGameWindow([&] {
        // The view is set before the list is made, because the constructor already fills the rows
        // and no refresh follows. The cast is to a reference, so a window of another type throws
        // std::bad_cast instead of giving null.
        dynamic_cast<GameWindowRecord&>(*client.gameMainWindow()).setWorldView(view);
        auto* list = new WPlayerList(&manager, false, client);
        std::vector<std::string> shown;
        for (WListItem* item : list->listBox()->items()) {
            if (auto* team = dynamic_cast<WTeamItem*>(item))
                shown.push_back(std::string("team ") + team->teamName.c_str());
            if (auto* player = dynamic_cast<WPlayerItem*>(item)) shown.push_back(player->playerName.c_str());
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"player1", "team Blue Berets", "player4", "team team_red", "player5",
                                                   "team scoreList_lobbyTeam", "player2", "player3"}));
        // Positions follow the order checked above: 1, 3 and 5 are the team rows, 2 is player4 and
        // 4 is player5.
        const auto& items = list->listBox()->items();
        ASSERT_EQ(items.size(), 8u);
        EXPECT_EQ(barColour(*items[1]), Color(0, 255, 0, 255)) << "the viewer's team";
        EXPECT_EQ(barColour(*items[3]), Color(0, 0, 255, 255)) << "another team";
        EXPECT_EQ(barColour(*items[5]), Color(127, 127, 127, 255)) << "no team";
        EXPECT_TRUE(dynamic_cast<WPlayerItem*>(items[2])->localPlayer);
        EXPECT_FALSE(dynamic_cast<WPlayerItem*>(items[4])->localPlayer);
        EXPECT_EQ(dynamic_cast<WPlayerItem*>(items[2])->points, -1) << "no points limit";
        EXPECT_EQ(heading(*list, 260), "") << "no points heading";
        list->close(16);
    });
}

// The heading is the name of the limit followed by its value in brackets. A normal game prefers
// the mission's own text, "Crates(10)", and falls back to the default one. Assault shows nothing
// even with the limit on, while type 7 has no name but still counts as having a limit, which
// leaves "(10)".
TEST_F(PlayerListTest, thePointsHeadingNamesTheGameTypesLimit) {
    struct Case {
        const char* name;
        std::int32_t gameType;
        bool limitOn;
        const char* ownText;
        const char* heading;
    };
    const Case cases[] = {
        {"normal, the mission's text", MPlayerHeader::Normal, true, "Crates", "Crates(10)"},
        {"normal, no text of its own", MPlayerHeader::Normal, true, nullptr, "optionsNet_pointsLimit_default(10)"},
        {"normal, limit off", MPlayerHeader::Normal, false, nullptr, ""},
        {"skirmish", MPlayerHeader::Skirmish, true, nullptr, "score_title(10)"},
        {"assault has none", MPlayerHeader::Assault, true, nullptr, ""},
        {"capture the flag", MPlayerHeader::CaptureTheFlag, true, nullptr, "optionsNet_pointsLimit_ctf(10)"},
        {"scavenger hunt", MPlayerHeader::ScavengerHunt, true, nullptr, "optionsNet_pointsLimit_scavenger(10)"},
        {"an unknown type", 7, true, nullptr, "(10)"},
    };
    // One player in team 1 gives two rows, the team row and then the player, which is why the
    // player is fetched from index 1 below.
    joinWorld({{1, true}});
    world->gameSettings.pointsLimit = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->mplayerHeader.gameType = c.gameType;
        world->mplayerHeader.pointsLimitOn = c.limitOn ? 1 : 0;
        // Emptied for each case, or the custom text of the first would also name the limit in the
        // second.
        world->speechTexts.clear();
        if (c.ownText != nullptr) world->speechTexts.insert(String("optionsNet_pointsLimit_custom"), String(c.ownText));
        world->players[1].score = 6;
        inGameWindow([&] {
            auto* list = new WPlayerList(&manager, false, client);
            EXPECT_EQ(heading(*list, 260), c.heading);
            auto* row = dynamic_cast<WPlayerItem*>(list->listBox()->itemAt(1));
            ASSERT_NE(row, nullptr);
            // Points of -1 mean that the row has no points column, so a value of 0 or more must go
            // together with a heading that is not empty.
            EXPECT_EQ(row->points >= 0, std::string(c.heading) != "") << "points only with a limit";
            list->close(16);
        });
        manager.flushDeletes();
    }
}

// The usual columns are points at 250, frags at 350 and alive at 450. If either the alive or the
// dead count is negative there is no alive text, and the other two each move one column right:
// points to 350, frags to 450. Missing points move nothing, so frags stay at 350.
TEST_F(PlayerListTest, aRowWithoutAliveCountsMovesPointsAndFragsIntoTheAliveColumn) {
    struct Case {
        const char* name;
        std::int32_t alive, dead, points;
        std::vector<std::pair<int, std::string>> texts;
    };
    const Case cases[] = {
        {"alive and dead", 2, 1, 5, {{18, "Cy"}, {250, "5"}, {350, "4"}, {450, "2/3"}}},
        {"alive unknown", -1, 1, 5, {{18, "Cy"}, {350, "5"}, {450, "4"}}},
        {"dead unknown", 2, -1, 5, {{18, "Cy"}, {350, "5"}, {450, "4"}}},
        {"no points", 2, 1, -1, {{18, "Cy"}, {350, "4"}, {450, "2/3"}}},
    };
    ScoreRow stats;
    stats.playerName = "Cy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WPlayerItem row(stats, 4, c.alive, c.dead, ColorVector::white, false, c.points);
        EXPECT_EQ(drawnTexts(row), c.texts);
    }
}

// A refresh rebuilds the rows but puts the scroll position back. It does so only while the game
// window is there; afterwards it returns with the list untouched.
TEST_F(PlayerListTest, aRefreshKeepsTheFirstVisibleRowAndNeedsTheGameWindow) {
    for (int i = 0; i < 40; ++i) client.players.push_back(entry(("p" + std::to_string(i)).c_str(), i + 1, 0));
    // Declared outside the body because it is used again after the game window has ended. The list
    // is a child of the window manager and so outlasts that window.
    WPlayerList* list = nullptr;
    inGameWindow([&] {
        list = new WPlayerList(&manager, true, client);
        ASSERT_EQ(list->listBox()->items().size(), 40u);
        list->listBox()->setTopIndex(12);
        list->refresh();
        EXPECT_EQ(list->listBox()->getTopIndex(), 12);
    });
    ASSERT_NE(list, nullptr);
    // The game window has gone: a refresh leaves the rows as they are.
    const std::vector<WListItem*> before = list->listBox()->items();
    // With 3 players left, a refresh that did its work would change the 40 rows. The comparison is
    // of pointers, so it also shows that the same row objects are still there.
    client.players.resize(3);
    list->refresh();
    EXPECT_EQ(list->listBox()->items(), before);
    list->close(16);
}

// The list registers one repeating entry with the time manager when it is made and removes it when
// it closes. The clock is moved by hand, which makes the exact moment of the refresh testable.
TEST_F(PlayerListTest, theListRefreshesEverySecondUntilItIsClosed) {
    controltest::ManualTicks ticks;
    client.players = {entry("Al", 1, 10)};
    inGameWindow([&] {
        auto* list = new WPlayerList(&manager, true, client);
        EXPECT_EQ(timeManager().repeatEntryCount(), 1u);
        client.players.push_back(entry("Bo", 2, 20));
        // A full second must have gone by: at tick 1000 the added player is not yet listed, at
        // 1001 he is.
        ticks.runTo(1000);
        flush();
        EXPECT_EQ(list->listBox()->items().size(), 1u);
        ticks.runTo(1001);
        flush();
        EXPECT_EQ(list->listBox()->items().size(), 2u) << "refreshed after a second";
        list->close(16);
        // The entry goes at close(), not when the list is deleted. Between the two the object
        // still exists, and a timer still running could refresh a closed list. The same count is
        // checked again after the deletion.
        EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    });
    manager.flushDeletes();
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
}

// Window id 14 stands for the player list in both phases, and id 0 for the game view. Whether 14
// gives the connect list or the score list depends on whether the start has been received.
TEST_F(PlayerListTest, aNetworkGameShowsTheConnectListUntilTheStartAndTheScoreListWhenOpened) {
    client.windowManager = &manager;
    client.localGame = false;
    client.joined = true;
    client.players = {entry("Al", 1, 10)};
    WPlayerList* connectList = nullptr;
    inGameWindow([&] {
        InGameWindow& main = *client.gameMainWindow();
        EXPECT_EQ(main.currentWindowId(), 14);
        connectList = dynamic_cast<WPlayerList*>(client.playerList());
        ASSERT_NE(connectList, nullptr);
        EXPECT_TRUE(connectList->connectMode());
        EXPECT_EQ(connectList->parent(), &manager);
        EXPECT_EQ(connectList->rect(), Rect(95, 70, 705, 530)) << "centred";
        // The start closes the connect list. client.playerList() is null at once, but the object
        // is only marked for deletion until flushDeletes(), so connectList may still be asked for
        // its state.
        client.receiveStart();
        EXPECT_EQ(main.currentWindowId(), 0) << "the game view again: units can be selected";
        EXPECT_EQ(client.playerList(), nullptr) << "the start closed it";
        EXPECT_TRUE(connectList->hasState(WWindow::kDeletePending));
        main.openWindow(14);
        auto* scoreList = dynamic_cast<WPlayerList*>(client.playerList());
        ASSERT_NE(scoreList, nullptr);
        EXPECT_FALSE(scoreList->connectMode()) << "a score list once the game runs";
    });
    // The score list was not closed by the test; the end of the game window took care of it, and
    // with it of its repeating timer entry.
    EXPECT_EQ(client.playerList(), nullptr) << "gone with the game window";
    manager.flushDeletes();
    EXPECT_EQ(manager.firstChild(), nullptr);
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    client.windowManager = nullptr;
}

// ---- The end-of-game screen ---------------------------------------------------------

class EndScreenTest : public PlayerListTest {
protected:
    EndScreenTest() {
        // Larger than the 800 x 600 screen so that centring shows: (1024 - 800) / 2 = 112 and (768
        // - 600) / 2 = 84. The base fixture's constructor has already set 800 x 600.
        manager.setSize(Point(1024, 768));
        for (int v = 0; v < 11; ++v)
            files.set("gui/btn/med/" + std::to_string(v) + ".zar", solidZar(Point(150, 23), Color(90, 0, 0, 255)));
    }

    /// What the screen paints over a white screen, in its own coordinates.
    Color paintedAt(WMultiEndScreen& screen, Point at) {
        // The white ground makes it possible to tell an unpainted pixel from a painted one and to
        // measure how dark a translucent layer is. The inner block lets go of the lock before the
        // screen draws on the same canvas; a second lock is taken to read the result.
        Image32 canvas(Point(800, 600));
        {
            ImageLock lock(canvas);
            for (int y = 0; y < 600; ++y) {
                for (int x = 0; x < 800; ++x) canvas.setPixel(Point(x, y), Color(255, 255, 255, 255));
            }
        }
        DrawContext context(&canvas, Rect(0, 0, 800, 600));
        screen.draw(context);
        ImageLock lock(canvas);
        return canvas.getPixel(at);
    }
};

TEST_F(EndScreenTest, theScreenShowsTheOutcomeAndGamesWonByTeamCentredInItsParent) {
    // Player 1 has team 0, players 2 and 3 none.
    joinWorld({{0, true}, {0, false}, {0, false}});
    world->players[2].wins = 3;
    // The end screen is told who is local through the client.ownPlayer record, where the list
    // tests set ownPlayerId.
    playerinfo::setPlayerId(client.ownPlayer, 2);
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "failed");
        auto* screen = new WMultiEndScreen(&manager, String("gui/back/winscreen.jpg"), won, client);
        EXPECT_EQ(screen->rect(), Rect(112, 84, 912, 684));
        std::vector<std::string> texts;
        for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next()) {
            if (dynamic_cast<WText*>(child) != nullptr) texts.emplace_back(child->text().c_str());
        }
        EXPECT_EQ(texts, (std::vector<std::string>{won ? "misc_victory" : "misc_failure", "scoreList_teams",
                                                   "scoreList_numGamesWon", "scoreList_frags"}));
        std::vector<std::string> rows;
        for (WListItem* item : screen->listBox()->items()) {
            if (auto* team = dynamic_cast<WTeamItem*>(item))
                rows.push_back(std::string("team ") + team->teamName.c_str());
            if (auto* player = dynamic_cast<WPlayerItem*>(item)) {
                // On this screen the points of a row hold the games won, so player2 reads "won 3".
                // The alive text must be empty; if it were not, " alive" would be added and the
                // comparison would fail.
                rows.push_back(std::string(player->playerName.c_str()) + " won " + std::to_string(player->points) +
                               (player->localPlayer ? " (local)" : "") + (player->aliveText.empty() ? "" : " alive"));
            }
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"player1 won 0", "team scoreList_lobbyTeam", "player2 won 3 (local)",
                                                  "player3 won 0"}));
        // Shrinking the parent to the screen's own size must move it to (0, 0). The size is then
        // put back, because the second pass expects (112, 84) again.
        manager.setSize(Point(800, 600));
        EXPECT_EQ(screen->rect(), Rect(0, 0, 800, 600)) << "centred again";
        manager.setSize(Point(1024, 768));
        screen->close(0);
        manager.flushDeletes();
    }
}

TEST_F(EndScreenTest, aWinBecauseAPlayerLeftNamesThePlayerWhoLeftAndTheNextGameDoesNot) {
    joinWorld({{0, true}, {0, true}});
    playerinfo::setPlayerId(client.ownPlayer, 1);
    client.players = {world->players[1].info, world->players[2].info};
    // Makes a new screen for each call, reads its texts and deletes it, so that the two calls
    // below show what the client remembers at that moment.
    const auto texts = [this] {
        auto* screen = new WMultiEndScreen(&manager, String("gui/back/winscreen.jpg"), true, client);
        std::vector<std::string> shown;
        for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next())
            if (dynamic_cast<WText*>(child) != nullptr) shown.emplace_back(child->text().c_str());
        screen->close(0);
        manager.flushDeletes();
        return shown;
    };
    Language::interfaceTexts.insert(String("net_playerLeft"), String("has left the game."));
    // The other player's process ended: its departure reaches the game as command 36.
    client.playerLeft(2);
    // The sentence is the player's name, a space and the text, and it stands directly after the
    // outcome.
    EXPECT_EQ(texts(), (std::vector<std::string>{"misc_victory", "player2 has left the game.", "scoreList_teams",
                                                 "scoreList_numGamesWon", "scoreList_frags"}));
    // Resetting the session forgets who left, so the next screen is back to its four texts.
    client.resetSession();
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"misc_victory", "scoreList_teams", "scoreList_numGamesWon", "scoreList_frags"}))
        << "the next game of the session";
}

TEST_F(EndScreenTest, playersWhoLeftWithLongNamesShareTheLineEachNamedAsFarAsItFits) {
    joinWorld({{0, true}, {0, true}, {0, true}, {0, true}});
    playerinfo::setPlayerId(client.ownPlayer, 1);
    Language::interfaceTexts.insert(String("net_playerLeft"), String("has left the game."));
    controltest::FakeFont font;
    // Lends the test's font to the style, so the screen fits its line with the same font that
    // measures it below. It is declared after the font and therefore gives it back before the font
    // is destroyed.
    const controltest::LentFont lent(style->font_medium, font);
    struct Case {
        std::vector<std::string> names;
        std::string shown;
    };
    // 31 letters, to which a digit is added below, so each name is 32 characters long and ends
    // differently.
    const std::string longName(31, 'M');
    const Case cases[] = {
        {{"Rook"}, "Rook has left the game."},
        {{"Rook", "Ash"}, "Rook has left the game.  Ash has left the game."},
        // Three names the name box takes at its longest do not fit whole: each gets a third of the line.
        {{longName + "1", longName + "2", longName + "3"}, ""},
    };
    for (const Case& c : cases) {
        // Departed players add up over a session, so the names of the case before are removed
        // first.
        client.departedPlayers.clear();
        for (const std::string& name : c.names) client.departedPlayers.emplace_back(name.c_str());
        auto* screen = new WMultiEndScreen(&manager, String("gui/back/winscreen.jpg"), true, client);
        const WText* line = nullptr;
        for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next())
            if (auto* text = dynamic_cast<WText*>(child); text != nullptr && text->text().find(String("left")) >= 0)
                line = text;
        ASSERT_NE(line, nullptr);
        const std::string shown = line->text().c_str();
        // The rule for every case: the measured text is no wider than its line, however many names
        // it holds.
        EXPECT_LE(font.textSize(line->text()).x, line->width()) << shown;
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, c.shown);
        } else {
            std::size_t told = 0;
            // Counts how often a shortened name is followed by the whole sentence. The "..." comes
            // straight after an M, so the cut took away the digit at the end, while the words
            // after the name stayed complete. Three hits mean that no player was dropped.
            for (std::size_t at = shown.find("M... has left the game."); at != std::string::npos;
                 at = shown.find("M... has left the game.", at + 1))
                ++told;
            EXPECT_EQ(told, 3u) << shown;
        }
        screen->close(0);
        manager.flushDeletes();
    }
}

TEST_F(EndScreenTest, theOutcomePicturesKeepTheirWordsClearOfTheScoreTable) {
    for (const char* path : {"gui/back/winscreen.jpg", "gui/back/failscreenmale.jpg", "gui/back/failscreenfemale.jpg",
                             "gui/back/deathscreen.jpg", "gui/back/deathscreen2.jpg"}) {
        SCOPED_TRACE(path);
        std::ifstream in(std::string(QEL_STARTER_DATA) + "/" + path, std::ios::binary);
        // The real picture is read from the starter data as raw bytes and put into the test's
        // files under the same path, where the screen then finds it.
        files.set(path, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        auto* screen = new WMultiEndScreen(&manager, String(path), true, client);
        Image32 canvas(Point(800, 600));
        DrawContext context(&canvas, Rect(0, 0, 800, 600));
        screen->draw(context);
        ImageLock lock(canvas);
        // The picture is a shade from top to bottom: under the table's headings
        // and rows every line is one colour unless words or a band cross it.
        int crossedLines = 0;
        // The scanned area is 550 wide, from x 125 to 674, and runs from y 165 down to 529.
        for (int y = 165; y < 530; ++y) {
            const Color first = canvas.getPixel(Point(125, y));
            int spread = 0;
            for (int x = 125; x < 675; ++x) {
                const Color c = canvas.getPixel(Point(x, y));
                // The spread of a line is the largest difference in any one channel from its
                // leftmost pixel. Up to 24 is allowed for slight variation: a line going from 100
                // to 124 passes, one reaching 125 counts as crossed.
                spread = std::max({spread, std::abs(c.r - first.r), std::abs(c.g - first.g), std::abs(c.b - first.b)});
            }
            if (spread > 24) ++crossedLines;
        }
        EXPECT_EQ(crossedLines, 0);
        screen->close(0);
        manager.flushDeletes();
    }
}

TEST_F(EndScreenTest, aNetworkGamesEndScreenListsThePlayersOfThatGame) {
    // The in-game window takes the mission's World with it when the window
    // manager deletes it, a frame after its close: the end screen comes first.
    struct GameWindow : WWindow {
        using WWindow::WWindow;
        // Deleting this window replaces the World, as the end of a mission does. A screen built
        // after that would find no players, so the names checked below prove that it was built
        // before.
        ~GameWindow() override { World::recreate(); }
    };
    client.windowManager = &manager;
    StandInScreen::script("WMultiSetup", StandInScreen::kOk);
    StandInScreen::script("WGameSetup", StandInScreen::kOk);
    StandInScreen::script("WMultiRecruit", StandInScreen::kOk);
    StandInScreen::script("WGameMain", StandInScreen::kOk, [&] {
        // The session made the mission's World anew.
        joinWorld(*theWorld, {{0, true}, {0, true}});
        // An outcome must be set for an end screen to be shown at all.
        missionOutcome().won = true;
        (new GameWindow(&manager, Rect(0, 0, 10, 10)))->close(0);
    });
    client.start(Client::MultiplayerMode);
    client.windowManager = nullptr;
    WMultiEndScreen* screen = nullptr;
    // start() has returned but the end screen is still a child of the manager, so it is looked up
    // there by its type.
    for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next())
        if (auto* end = dynamic_cast<WMultiEndScreen*>(child)) screen = end;
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> names;
    for (WListItem* item : screen->listBox()->items())
        if (auto* player = dynamic_cast<WPlayerItem*>(item)) names.emplace_back(player->playerName.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"player1", "player2"}));
    screen->close(0);
    manager.flushDeletes();
}

TEST_F(EndScreenTest, aMissingPictureLeavesTheDarkListBackground) {
    files.set("gui/back/winscreen.zar", solidZar(Point(800, 600), Color(0, 0, 200, 255)));
    // The path has no extension here, and the picture is found in the file of that name ending in
    // ".zar".
    auto* shown = new WMultiEndScreen(&manager, String("gui/back/winscreen"), true, client);
    auto* missing = new WMultiEndScreen(&manager, String("gui/back/nothing_here"), true, client);
    EXPECT_EQ(paintedAt(*shown, Point(50, 50)), Color(0, 0, 200, 255)) << "the picture";
    EXPECT_EQ(paintedAt(*missing, Point(50, 50)), Color(255, 255, 255, 255)) << "no picture";
    // Black at alpha 150 over white leaves 105 of 255.
    for (const Point at : {Point(125, 200), Point(674, 529)}) {
        // These two points are the left edge and the bottom right corner inside the dark area.
        // Equal red and green show that the layer darkens without tinting.
        const Color dark = paintedAt(*missing, at);
        EXPECT_NEAR(dark.r, 105, 2);
        EXPECT_EQ(dark.r, dark.g);
    }
    // One pixel further right and down is outside, so the area ends before 675 and 530.
    EXPECT_EQ(paintedAt(*missing, Point(675, 530)), Color(255, 255, 255, 255));
    EXPECT_NE(missing->listBox(), nullptr) << "the widgets are there";
    // A path is noted for each screen in the order they were made, also when its picture could not
    // be found.
    EXPECT_EQ(endScreenPictures(),
              (std::vector<String>{String("gui/back/winscreen"), String("gui/back/nothing_here")}));
}

TEST_F(EndScreenTest, theCloseButtonClosesTheScreenWithZero) {
    auto* screen = new WMultiEndScreen(&manager, String("gui/back/winscreen.jpg"), true, client);
    WQELButton* close = nullptr;
    for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next()) {
        if (auto* button = dynamic_cast<WQELButton*>(child)) close = button;
    }
    ASSERT_NE(close, nullptr);
    // This position is relative to the screen. With the screen at (112, 84) the button begins at
    // (392, 624) in the manager, so the click goes to (412, 634), well inside a 150 x 23 button.
    EXPECT_EQ(close->topLeft(), Point(280, 540));
    const Point origin = close->screenOrigin();
    click(Point(origin.x + 20, origin.y + 10));
    flush();
    // Closing only marks the screen, so its result can still be read until flushDeletes().
    EXPECT_TRUE(screen->hasState(WWindow::kDeletePending));
    EXPECT_EQ(screen->result(), 0);
    manager.flushDeletes();
}

TEST_F(EndScreenTest, wonAndFailedGamesShowTheirPicturesOnTheScreenRunModally) {
    struct Case {
        const char* name;
        // Filled by position in the table below. The two failed outcomes differ in the last flag
        // alone, which picks the man's or the woman's picture.
        MissionOutcome outcome;
        const char* picture;
    };
    const Case cases[] = {
        {"won", {true, false, false, false}, "gui/back/winscreen.jpg"},
        {"failed, a man", {false, true, false, true}, "gui/back/failscreenmale.jpg"},
        {"failed, a woman", {false, true, false, false}, "gui/back/failscreenfemale.jpg"},
    };
    // With a window manager the client runs the real screen modally; the
    // loop's first frame closes it.
    dialogtest::ScriptLoop loop;
    WWindowManager modal(&loop, nullptr);
    loop.manager = &modal;
    modal.setSize(Point(800, 600));
    client.windowManager = &modal;
    // An error the client would show in a box becomes a test failure with its message.
    client.errorBox = [](const Exception& error) { ADD_FAILURE() << error.getMessage().c_str(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run for each case, so that the single picture expected at the end is that of this case.
        StandInScreen::resetForTests();
        StandInScreen::script("WMultiSetup", StandInScreen::kOk);
        StandInScreen::script("WGameSetup", StandInScreen::kOk);
        StandInScreen::script("WMultiRecruit", StandInScreen::kOk);
        StandInScreen::script("WGameMain", StandInScreen::kOk, [&c] { missionOutcome() = c.outcome; });
        std::string shownPicture;
        // The step is queued before start(), since start() does not return until the modal screen
        // has closed. The path is stored in a string outside the step so that it can be compared
        // after the screen is gone.
        loop.script.push_back([&] {
            auto* screen = dynamic_cast<WMultiEndScreen*>(modal.topModal());
            ASSERT_NE(screen, nullptr);
            shownPicture = screen->picturePath().c_str();
            screen->tryClose(0);
        });
        client.start(Client::MultiplayerMode);
        EXPECT_EQ(shownPicture, c.picture);
        // start() clears the outcome after showing it, or the next game would begin with the
        // result of this one.
        EXPECT_FALSE(missionOutcome().any()) << "cleared once shown";
        ASSERT_EQ(endScreenPictures().size(), 1u);
        EXPECT_STREQ(endScreenPictures()[0].c_str(), c.picture);
        modal.flushDeletes();
    }
    EXPECT_EQ(loop.abandonedLoops, 0);
    // The second window manager is a local of this test and the client outlives it, so the pointer
    // is dropped.
    client.windowManager = nullptr;
}

}  // namespace
