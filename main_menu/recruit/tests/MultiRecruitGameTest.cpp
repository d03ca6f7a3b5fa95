// A multiplayer game of three machines in one process, each with a World of
// its own, over the in-memory transport: the host and two joined clients
// pick their squads on the squad selection screen and play the lobby's
// mission in lockstep. A squad above the game's points (the screen only
// marks it) enters on no machine, and the states still agree; a player who
// leaves the screen without a squad watches, and nobody waits for it. A
// player who leaves the running game through its menu is gone for the others
// at once: a guest's squad falls and the rest play on in step, a host's
// guests are told that the session went.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/Options.h"
#include "common/WQELButton.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/event/EventManager.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/MouseEvent.h"
#include "game/core/GameData.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Weapon.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WRecruit.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

constexpr const char* kLobbyMission = "missions/assault/uphill battle.mis";
constexpr std::int32_t kLastTick = 120;

/// One machine: its client and the World it plays in, made current around each of its steps.
struct GameMachine {
    explicit GameMachine(testsupport::MemoryHub& hub) {
        {
            World* previous = theWorld;
            world = new World();
            theWorld = world;
            world->reset();
            theWorld = previous;
        }
        client.singleStep = true;
        client.clock = [this] { return now; };
        client.directPlayTransport = [&hub] { return Ref<Network>(testsupport::MemoryNetwork::create(hub)); };
    }
    ~GameMachine() {
        in([this] {
            client.shutdownSession();
            delete theWorld;
            theWorld = nullptr;
        });
    }
    GameMachine(const GameMachine&) = delete;
    GameMachine& operator=(const GameMachine&) = delete;

    /// Runs the step with this machine's World current; the step may replace it.
    template <typename Step>
    void in(Step&& step) {
        World* previous = theWorld;
        theWorld = world;
        step();
        world = theWorld;
        theWorld = previous;
    }
    void frame() {
        in([this] {
            now += 70;
            client.tick();
            for (const ChecksumRecord& record : client.localChecksums) records[record.tick] = record.checksums;
        });
    }
    /// The living members of the player with the network id, in this machine's World.
    std::int32_t livingOf(std::int32_t playerId) const {
        const Player* player = world->findPlayerByNetworkId(playerId);
        if (player == nullptr) return -1;
        std::int32_t living = 0;
        for (EntityHandle member : player->squad) {
            World* previous = theWorld;
            theWorld = world;
            Entity* entity = member.resolve();
            if (entity != nullptr && entity->isAlive()) ++living;
            theWorld = previous;
        }
        return living;
    }
    bool playing() const { return !client.isClosing() && client.lostSessionKey.empty(); }
    /// The squad size of the player with the network id, in this machine's World.
    std::int32_t squadOf(std::int32_t playerId) const {
        const Player* player = world->findPlayerByNetworkId(playerId);
        return player != nullptr ? static_cast<std::int32_t>(player->squad.size()) : -1;
    }

    World* world = nullptr;
    Client client;
    std::int64_t now = 0;
    std::map<std::int32_t, std::vector<std::int32_t>> records;
    /// How the player leaves the squad screen: Done, or without a squad.
    enum class Leaving { Done, TimeOut, Exit };
    Leaving leaving = Leaving::Done;
    /// The candidate rows the player hires on the squad screen, counted from
    /// the cheapest (the screen lists the cheapest first in a points game).
    std::vector<std::int32_t> picks;
    /// Then the candidates hired by the names they show.
    std::vector<std::string> pickedNames;
};

class MultiRecruitGameTest : public testing::Test {
protected:
    MultiRecruitGameTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        registerEntityClasses();
        gameData().load();
        Options::resetForTests();
        StandInScreen::resetForTests();
        windows.setSize(Point(800, 600));
        savedFactories_ = clientScreenFactories();
        clientScreenFactories().multiRecruit = [this](Client& client) { return pickOnScreen(client); };
        WMultiRecruit::prompts().confirm = [](WWindow*, const String&) { return true; };
        WMultiRecruit::prompts().error = [this](WWindow*, const String& key) { errors.emplace_back(key.c_str()); };
    }
    ~MultiRecruitGameTest() override {
        guests.clear();
        host.reset();
        WMultiRecruit::prompts() = WMultiRecruit::Prompts();
        clientScreenFactories() = savedFactories_;
        StandInScreen::resetForTests();
        while (WWindow* child = windows.firstChild()) delete child;
        windows.flushDeletes();
        Options::resetForTests();
        gameData().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    GameMachine& machineOf(const Client& client) {
        if (&host->client == &client) return *host;
        for (auto& guest : guests)
            if (&guest->client == &client) return *guest;
        ADD_FAILURE() << "a client of no machine";
        return *host;
    }
    /// A click at the window's centre through the window manager, delivered; it must reach the window.
    void clickCentre(WWindow& window) {
        EXPECT_TRUE(driver.click(window)) << "it lies under another window";
        while (eventManager()._flushEvents()) {
        }
    }
    /// Clicks the row, scrolled into view, then the hire arrow.
    void hireRow(WMultiRecruit& screen, std::int32_t row) {
        screen.list->scrollToItem(row);
        clickCentre(*screen.list->itemAt(row));
        clickCentre(*screen.hireButton);
    }
    /// The real screen, its rows and hire arrow clicked, then Done.
    std::int32_t pickOnScreen(Client& client) {
        auto* screen = new WMultiRecruit(&windows, client);
        offered.push_back(screen->list->items().size());
        const auto rows = static_cast<std::int32_t>(screen->list->items().size());
        for (std::int32_t fromCheapest : machineOf(client).picks) hireRow(*screen, fromCheapest);
        for (const std::string& name : machineOf(client).pickedNames) {
            for (std::int32_t row = 0; row < rows; ++row) {
                auto* item = dynamic_cast<WRecruitItem*>(screen->list->itemAt(row));
                Entity* candidate = item != nullptr ? liveEntity(item->portrait->getEntity()) : nullptr;
                if (candidate == nullptr || name != candidate->getDisplayName().c_str()) continue;
                hireRow(*screen, row);
            }
        }
        GameMachine& machine = machineOf(client);
        if (machine.leaving == GameMachine::Leaving::TimeOut) {
            machine.now += std::int64_t{client.settings.squadSelectTime} * 1000;
            // The box is posted from one tick and shown from the event queue.
            screen->tick();
            screen->tick();
            while (eventManager()._flushEvents()) {
            }
        } else if (machine.leaving == GameMachine::Leaving::Exit) {
            clickCentre(*screen->exitButton);
        } else {
            clickCentre(*screen->doneButton);
        }
        const std::int32_t result = screen->parent() == nullptr ? screen->result() : WMultiRecruit::kLeft;
        windows.flushDeletes();
        return result;
    }

    /// Hosts, joins two guests and starts the lobby's mission once all are in.
    void openGame(const GameSettings& settings, int guestCount = 2) {
        Options::instance().gameSettings = settings;
        host = std::make_unique<GameMachine>(hub);
        host->in([this, guestCount] { host->client.hostNetworkGame(String("three"), guestCount + 1, String()); });
        for (int i = 0; i < guestCount; ++i) {
            guests.push_back(std::make_unique<GameMachine>(hub));
            GameMachine& guest = *guests.back();
            guest.in([&guest] { guest.client.joinNetworkGame(String(), String()); });
        }
        for (int round = 0; round < 20; ++round) exchange();
        Server* server = host->client.server;
        ASSERT_NE(server, nullptr);
        server->missionPath = String(kLobbyMission);
        server->startGame(true);
        for (int round = 0; round < 20; ++round) exchange();
        for (GameMachine* machine : machines()) ASSERT_TRUE(machine->client.joined) << "the start seed arrived";
    }
    void exchange() {
        host->in([this] {
            host->client.server->poll();
            host->client.poll();
        });
        for (auto& guest : guests) guest->in([&guest] { guest->client.poll(); });
    }
    std::vector<GameMachine*> machines() {
        std::vector<GameMachine*> all{host.get()};
        for (auto& guest : guests) all.push_back(guest.get());
        return all;
    }
    /// Each machine runs its game in the one before's game window: the last
    /// one drives all three frame by frame until the host reaches the tick.
    void playToTheEnd() {
        std::vector<GameMachine*> all = machines();
        for (std::size_t i = 0; i < all.size(); ++i) {
            StandInScreen::script("WGameMain", StandInScreen::kOk, [this, all, i] {
                if (i + 1 < all.size()) {
                    GameMachine* next = all[i + 1];
                    next->in([next] { next->client.runGame(); });
                    return;
                }
                for (int frame = 0; frame < 20 * lastTick && host->world->tickCount < lastTick; ++frame) {
                    if (duringPlay) duringPlay();
                    bool anyPlaying = false;
                    // A machine whose player left, or whose session went, runs no more frames.
                    for (GameMachine* machine : all) {
                        if (!machine->playing()) continue;
                        machine->frame();
                        anyPlaying = true;
                    }
                    if (!anyPlaying) break;
                }
                reached = host->world->tickCount;
                for (GameMachine* machine : all) checksums.push_back(machine->world->stateChecksum());
                for (GameMachine* machine : all) {
                    std::vector<std::int32_t> sizes;
                    for (GameMachine* owner : all)
                        sizes.push_back(machine->squadOf(playerinfo::playerId(owner->client.ownPlayer)));
                    squads.push_back(sizes);
                }
            });
        }
        host->in([this] { host->client.runGame(); });
    }

    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    WWindowManager windows{nullptr, nullptr};
    guidrive::ScreenDriver driver{windows};
    std::unique_ptr<GameMachine> host;
    std::vector<std::unique_ptr<GameMachine>> guests;
    /// Before each round of frames while the last machine drives the game.
    std::function<void()> duringPlay;
    std::vector<std::size_t> offered;
    std::vector<std::string> errors;
    std::int32_t reached = 0;
    /// The host's tick the game is played to.
    std::int32_t lastTick = kLastTick;
    std::vector<std::uint32_t> checksums;
    /// Per machine: the squad size it sees of each player, host first.
    std::vector<std::vector<std::int32_t>> squads;

private:
    ClientScreenFactories savedFactories_;
    Dictionary::FileOpener previousOpener_;
};

TEST_F(MultiRecruitGameTest, eachPlayerPicksASquadOnTheScreenAndAllThreePlayTheMissionInStep) {
    GameSettings settings;
    openGame(settings);
    host->picks = {0, 1};
    guests[0]->picks = {1, 2};
    guests[1]->picks = {2};
    playToTheEnd();
    EXPECT_EQ(offered, (std::vector<std::size_t>{39, 39, 39})) << "the starter's ready-made characters";
    ASSERT_EQ(reached, kLastTick);
    EXPECT_EQ(squads, (std::vector<std::vector<std::int32_t>>(3, std::vector<std::int32_t>{2, 2, 1})));
    ASSERT_EQ(checksums.size(), 3u);
    EXPECT_EQ(checksums[1], checksums[0]);
    EXPECT_EQ(checksums[2], checksums[0]);
    EXPECT_FALSE(host->records.empty());
    for (auto& guest : guests) EXPECT_EQ(guest->records, host->records);
    for (GameMachine* machine : machines()) EXPECT_FALSE(machine->client.outOfSyncReported);
}

TEST_F(MultiRecruitGameTest, aPickAboveThePointsIsRefusedByTheScreenAndTheStatesStillAgree) {
    GameSettings settings;
    // Two of the cheapest ready-made characters fit; the screen takes no third.
    settings.gamePoints = 50;
    openGame(settings);
    host->picks = {0, 1};
    guests[0]->picks = {0, 1, 2};
    guests[1]->picks = {2};
    playToTheEnd();
    ASSERT_EQ(reached, kLastTick);
    EXPECT_EQ(squads, (std::vector<std::vector<std::int32_t>>(3, std::vector<std::int32_t>{2, 2, 1})));
    ASSERT_EQ(checksums.size(), 3u);
    EXPECT_EQ(checksums[1], checksums[0]);
    EXPECT_EQ(checksums[2], checksums[0]);
    for (auto& guest : guests) EXPECT_EQ(guest->records, host->records);
    for (GameMachine* machine : machines()) EXPECT_FALSE(machine->client.outOfSyncReported);
}

TEST_F(MultiRecruitGameTest, aSquadTheServerStillRefusesIsToldToItsPlayerWhoWatchesInStep) {
    GameSettings settings;
    openGame(settings);
    // The server's rules changed after the screens counted: it takes no squad that costs anything.
    host->client.server->settings.gamePoints = 0;
    host->picks = {0};
    guests[0]->picks = {1};
    guests[1]->leaving = GameMachine::Leaving::Exit;
    std::vector<std::string> told;
    for (GameMachine* machine : machines()) {
        const std::string who = machine == host.get() ? "host" : machine == guests[0].get() ? "guest" : "watcher";
        machine->client.errorBox = [&told, who](const Exception& error) {
            told.push_back(who + ": " + error.getMessage().c_str());
        };
    }
    playToTheEnd();
    EXPECT_EQ(told, (std::vector<std::string>{"host: net_squadRefused", "guest: net_squadRefused"}))
        << "each player whose squad was refused, once; not the one who chose none";
    ASSERT_EQ(reached, kLastTick);
    EXPECT_EQ(squads, (std::vector<std::vector<std::int32_t>>(3, std::vector<std::int32_t>{0, 0, 0})));
    ASSERT_EQ(checksums.size(), 3u);
    EXPECT_EQ(checksums[1], checksums[0]);
    EXPECT_EQ(checksums[2], checksums[0]);
    for (GameMachine* machine : machines()) EXPECT_FALSE(machine->client.outOfSyncReported);
}

/// Tick at which a player leaves the running game through its menu.
constexpr std::int32_t kMenuLeaveTick = 40;

TEST_F(MultiRecruitGameTest, aGuestWhoLeavesThroughTheMenuIsGoneForTheOthersWhoPlayOnInStep) {
    GameSettings settings;
    openGame(settings);
    host->picks = {0, 1};
    guests[0]->picks = {2};
    guests[1]->picks = {3};
    std::vector<std::string> boxes;
    for (GameMachine* machine : machines())
        machine->client.errorBox = [&boxes](const Exception& error) { boxes.emplace_back(error.getMessage().c_str()); };
    GameMachine& leaver = *guests[0];
    duringPlay = [&leaver] {
        if (leaver.playing() && leaver.world->tickCount == kMenuLeaveTick)
            leaver.in([&leaver] { leaver.client.leaveGame(); });
    };
    playToTheEnd();
    EXPECT_TRUE(boxes.empty()) << "nobody lost the session";
    ASSERT_EQ(reached, kLastTick) << "the host plays on";
    EXPECT_EQ(guests[1]->world->tickCount, kLastTick) << "the other guest plays on";
    EXPECT_EQ(leaver.world->tickCount, kMenuLeaveTick) << "the leaver's game stopped where it left";
    EXPECT_FALSE(leaver.client.isConnected()) << "its session ended at once";
    EXPECT_EQ(leaver.client.server, nullptr);
    // The squad of the one who left is gone for the others, on the same tick on both.
    for (GameMachine* other : {host.get(), guests[1].get()}) {
        std::vector<std::int32_t> living;
        for (GameMachine* owner : machines())
            living.push_back(other->livingOf(playerinfo::playerId(owner->client.ownPlayer)));
        EXPECT_EQ(living, (std::vector<std::int32_t>{2, 0, 1}));
    }
    EXPECT_EQ(checksums[2], checksums[0]);
    EXPECT_EQ(guests[1]->records, host->records);
    for (GameMachine* machine : machines()) EXPECT_FALSE(machine->client.outOfSyncReported);
}

TEST_F(MultiRecruitGameTest, aHostWhoLeavesThroughTheMenuEndsTheSessionAndEveryGuestIsTold) {
    GameSettings settings;
    openGame(settings);
    host->picks = {0};
    guests[0]->picks = {1};
    guests[1]->picks = {2};
    std::vector<std::string> boxes;
    for (GameMachine* machine : machines())
        machine->client.errorBox = [&boxes](const Exception& error) { boxes.emplace_back(error.getMessage().c_str()); };
    duringPlay = [this] {
        if (host->playing() && host->world->tickCount == kMenuLeaveTick) host->in([this] { host->client.leaveGame(); });
    };
    playToTheEnd();
    EXPECT_EQ(reached, kMenuLeaveTick);
    EXPECT_FALSE(host->client.isConnected());
    EXPECT_EQ(host->client.server, nullptr) << "the hosted session is closed";
    EXPECT_EQ(boxes, (std::vector<std::string>{"net_lostSession", "net_lostSession"})) << "each guest is told";
    for (auto& guest : guests) {
        EXPECT_STREQ(guest->client.lostSessionKey.c_str(), "net_lostSession");
        EXPECT_FALSE(guest->client.isConnected());
        EXPECT_LE(guest->world->tickCount, kMenuLeaveTick + 4) << "no guest waits on for frames that never come";
    }
}

/// Rounds a squad member carries: in the gun and in the pack.
std::int32_t roundsOf(Entity& member) {
    std::int32_t rounds = 0;
    for (std::int32_t hand = 0; hand < 2; ++hand)
        if (auto* gun = dynamic_cast<Weapon*>(liveEntity(member.getHandItem(hand))))
            if (Entity* loaded = liveEntity(gun->loadedAmmo)) rounds += loaded->getCount();
    for (EntityHandle item : member.getInventory(false))
        if (Entity* entity = liveEntity(item); entity != nullptr && entity->isAmmo()) rounds += entity->getCount();
    return rounds;
}

/// Orders a player gives his squad every second: an empty gun is reloaded,
/// a member out of range walks at the first enemy standing, one in range shoots it.
void orderSquadToFight(GameMachine& machine) {
    machine.in([&machine] {
        Player* mine = theWorld->findPlayerByNetworkId(playerinfo::playerId(machine.client.ownPlayer));
        if (mine == nullptr) return;
        Entity* enemy = nullptr;
        for (Player& other : theWorld->players) {
            if (&other == mine || enemy != nullptr) continue;
            for (EntityHandle handle : other.squad)
                if (Entity* entity = liveEntity(handle); entity != nullptr && entity->isAlive() && enemy == nullptr)
                    enemy = entity;
        }
        if (enemy == nullptr) return;
        for (EntityHandle handle : mine->squad) {
            auto* member = dynamic_cast<Actor*>(liveEntity(handle));
            if (member == nullptr || !member->isAlive() || !member->actionQueue.empty()) continue;
            Entity* gun = liveEntity(member->getActiveHandSlot());
            if (gun != nullptr && !gun->canFire())
                machine.client.queueReload(handle, EntityHandle());
            else if (member->canAttackEntity(enemy->ownHandle, 0).failures != 0)
                machine.client.queueMoveTo(handle, enemy->worldPosition(), 0);
            else
                machine.client.queueAttack(handle, enemy->ownHandle, true, 0, false);
        }
    });
}

TEST_F(MultiRecruitGameTest, twoArmedStarterSquadsFightItOutLongBeforeTheTimeLimitWithoutRunningDry) {
    GameSettings settings;
    openGame(settings, 1);
    // Two squads of the ready-made characters' guns within the game's 500 points.
    host->pickedNames = {"Aldo", "Ilsa"};
    guests[0]->pickedNames = {"Bram", "Thessa"};
    // Four of the game's fifteen minutes, at sixteen ticks a second.
    lastTick = 16 * 60 * 4;
    std::int32_t lastOrders = -1;
    std::int32_t startRounds = -1;
    std::int32_t mostRounds = 0;
    std::int32_t decidedAt = -1;
    bool bothStood = false;
    const auto tally = [this](std::int32_t& living, std::int32_t& rounds) {
        World* previous = theWorld;
        theWorld = host->world;
        living = 0;
        rounds = 0;
        for (GameMachine* machine : machines()) {
            const Player* player = host->world->findPlayerByNetworkId(playerinfo::playerId(machine->client.ownPlayer));
            if (player == nullptr) continue;
            bool anyAlive = false;
            for (EntityHandle member : player->squad) {
                Entity* entity = liveEntity(member);
                if (entity == nullptr) continue;
                anyAlive = anyAlive || entity->isAlive();
                rounds += roundsOf(*entity);
            }
            living += anyAlive ? 1 : 0;
        }
        theWorld = previous;
    };
    duringPlay = [&] {
        const std::int32_t tick = host->world->tickCount;
        if (tick == lastOrders || tick % 16 != 0) return;
        lastOrders = tick;
        std::int32_t sidesStanding = 0;
        std::int32_t rounds = 0;
        tally(sidesStanding, rounds);
        // From the first look at the spawned squads.
        if (startRounds <= 0) startRounds = rounds;
        mostRounds = std::max(mostRounds, rounds);
        bothStood = bothStood || sidesStanding == 2;
        if (bothStood && sidesStanding < 2 && decidedAt < 0) decidedAt = tick;
        for (GameMachine* machine : machines()) orderSquadToFight(*machine);
    };
    playToTheEnd();
    ASSERT_EQ(reached, lastTick);
    EXPECT_TRUE(bothStood);
    EXPECT_GE(decidedAt, 0) << "both squads still stood after four minutes";
    EXPECT_EQ(mostRounds, startRounds) << "no round came from nowhere";
    ASSERT_EQ(checksums.size(), 2u);
    EXPECT_EQ(checksums[1], checksums[0]);
    for (GameMachine* machine : machines()) EXPECT_FALSE(machine->client.outOfSyncReported);
}

// A new player on the squad screen with the game's default settings and the
// starter characters: the rows in sight without scrolling are ones the points
// pay for, and hiring them from the top makes a squad of several, a human
// among them, which Done hands over.
TEST_F(MultiRecruitGameTest, withTheDefaultPointsTheRowsInSightHireASquadOfSeveralWithAHumanAmongThem) {
    GameMachine machine(hub);
    std::vector<std::string> inSight;
    std::vector<std::string> hiredRaces;
    bool doneOpen = false;
    clientScreenFactories().multiRecruit = [&](Client& client) {
        auto* screen = new WMultiRecruit(&windows, client);
        const std::int32_t listBottom = screen->list->screenOrigin().y + screen->list->height();
        const auto rows = static_cast<std::int32_t>(screen->list->items().size());
        for (std::int32_t row = 0; row < rows; ++row) {
            WListItem* item = screen->list->itemAt(row);
            if (!item->isVisible() || item->screenOrigin().y + item->height() > listBottom) break;
            Entity* candidate = liveEntity(dynamic_cast<WRecruitItem*>(item)->portrait->getEntity());
            inSight.emplace_back(candidate != nullptr ? candidate->getDisplayName().c_str() : "");
            clickCentre(*item);
            if (!screen->hireButton->isEnabled()) continue;
            clickCentre(*screen->hireButton);
            if (candidate != nullptr && candidate->getSquadPosition() >= 0)
                hiredRaces.emplace_back(candidate->getRaceType().c_str());
        }
        doneOpen = screen->doneButton->isEnabled();
        clickCentre(*screen->doneButton);
        const std::int32_t result = screen->parent() == nullptr ? screen->result() : WMultiRecruit::kLeft;
        windows.flushDeletes();
        return result;
    };
    machine.in([&] {
        machine.client.localGame = false;
        machine.client.settings = GameSettings();
        EXPECT_TRUE(machine.client.prepareSquad());
    });
    ASSERT_GE(inSight.size(), 3u) << "rows in sight";
    EXPECT_GE(hiredRaces.size(), 3u) << "a squad of several from the rows in sight";
    EXPECT_NE(std::find(hiredRaces.begin(), hiredRaces.end(), "Human"), hiredRaces.end()) << "a human among them";
    EXPECT_TRUE(doneOpen);
    EXPECT_EQ(machine.client.outgoingSetup.size(), hiredRaces.size()) << "Done hands the squad over";
}

struct LeavingCase {
    const char* name;
    GameMachine::Leaving leaving;
    std::vector<std::string> errors;
};

void PrintTo(const LeavingCase& leaving, std::ostream* out) { *out << leaving.name; }

class LeavingTheSquadScreenTest : public MultiRecruitGameTest, public testing::WithParamInterface<LeavingCase> {};

TEST_P(LeavingTheSquadScreenTest, thePlayerWatchesWithoutASquadAndNobodyWaitsForIt) {
    GameSettings settings;
    openGame(settings);
    host->picks = {0, 1};
    guests[0]->picks = {2};
    // A member hired before leaving goes with nobody.
    guests[1]->picks = {3};
    guests[1]->leaving = GetParam().leaving;
    playToTheEnd();
    EXPECT_EQ(errors, GetParam().errors);
    ASSERT_EQ(reached, kLastTick) << "the host's game ran";
    EXPECT_EQ(squads, (std::vector<std::vector<std::int32_t>>(3, std::vector<std::int32_t>{2, 1, 0})));
    ASSERT_EQ(checksums.size(), 3u);
    EXPECT_EQ(checksums[1], checksums[0]);
    EXPECT_EQ(checksums[2], checksums[0]) << "the watching player's World keeps step";
    for (auto& guest : guests) EXPECT_EQ(guest->records, host->records);
    for (GameMachine* machine : machines()) EXPECT_FALSE(machine->client.outOfSyncReported);
}

INSTANTIATE_TEST_SUITE_P(TimeOutAndExit, LeavingTheSquadScreenTest,
                         testing::Values(LeavingCase{"timeOut", GameMachine::Leaving::TimeOut, {"squad_outOfTime"}},
                                         LeavingCase{"exit", GameMachine::Leaving::Exit, {}}),
                         [](const testing::TestParamInfo<LeavingCase>& info) { return std::string(info.param.name); });

}  // namespace
