// A multiplayer game of three machines in one process, each with a World of
// its own, over the in-memory transport: the host and two joined clients
// pick their squads on the squad selection screen and play the lobby's
// mission in lockstep. A squad above the game's points (the screen only
// marks it) enters on no machine, and the states still agree; a player who
// leaves the screen without a squad watches, and nobody waits for it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "tests/support/MemoryNetwork.h"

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
    /// the cheapest (the screen lists the dearest first in a points game).
    std::vector<std::int32_t> picks;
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
    /// The real screen, its rows chosen as clicks would, then Done.
    std::int32_t pickOnScreen(Client& client) {
        auto* screen = new WMultiRecruit(&windows, client);
        offered.push_back(screen->list->items().size());
        const auto rows = static_cast<std::int32_t>(screen->list->items().size());
        for (std::int32_t fromCheapest : machineOf(client).picks) {
            screen->list->selectIndex(rows - 1 - fromCheapest, false);
            screen->onListSelect();
            screen->onHireButton(nullptr);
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
            screen->onExit();
        } else {
            screen->onDoneButton(nullptr);
        }
        const std::int32_t result = screen->parent() == nullptr ? screen->result() : WMultiRecruit::kLeft;
        windows.flushDeletes();
        return result;
    }

    /// Hosts, joins two guests and starts the lobby's mission once all are in.
    void openGame(const GameSettings& settings) {
        Options::instance().gameSettings = settings;
        host = std::make_unique<GameMachine>(hub);
        host->in([this] { host->client.hostNetworkGame(String("three"), 3, String()); });
        for (int i = 0; i < 2; ++i) {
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
                for (int frame = 0; frame < 2000 && host->world->tickCount < kLastTick; ++frame)
                    for (GameMachine* machine : all) machine->frame();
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
    std::unique_ptr<GameMachine> host;
    std::vector<std::unique_ptr<GameMachine>> guests;
    std::vector<std::size_t> offered;
    std::vector<std::string> errors;
    std::int32_t reached = 0;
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
