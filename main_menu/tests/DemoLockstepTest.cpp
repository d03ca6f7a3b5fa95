// Two machines run the starter data's demo mission in lockstep: the host
// (the server and its own client) and a second client, each with a World of
// its own, over the in-memory transport. Their states agree at every
// checksum tick; a difference injected into one entity on the second client
// is reported once, and under "-netcheck" by the entity it lies in.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/CommandLine.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"
#include "tests/support/MemoryNetwork.h"

namespace {

/// A game window that keeps the World's announcements.
class Announcements : public WorldHandler {
public:
    void showMessage(const String& text, std::int32_t, bool, std::uint32_t) override {
        lines.emplace_back(text.c_str());
    }
    std::vector<std::string> lines;
};

/// The host's server, counting the out-of-sync reports it receives.
class CountingServer : public Server {
public:
    void receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId sender) override {
        if (gamemessages::typeOf(data, size) == gamemessages::OutOfSync) ++outOfSyncReports;
        Server::receiveMessage(data, size, sender);
    }
    int outOfSyncReports = 0;
};

/// One machine of the game: its World with the demo mission and its client.
struct Machine {
    explicit Machine(testsupport::MemoryHub& hub) : world(std::make_unique<World>()) {
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        client.started = true;
        client.singleStep = true;
        client.clock = [this] { return now; };
        const CurrentWorld current(world.get());
        world->reset();
        world->playing = 1;
        world->handler = &screen;
        world->loadMission(String("missions/demo.mis"), true, nullptr, &client);
        world->initTimeOfDay();
        world->triggers.beforeFirstTick();
        world->lastFrameTime = 0;
    }
    ~Machine() {
        client.detachNetwork();
        const CurrentWorld current(world.get());
        world->handler = nullptr;
        world.reset();
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    /// One displayed frame 70 ms after the last.
    void frame() {
        const CurrentWorld current(world.get());
        now += 70;
        client.tick();
    }
    /// Keeps each local record before the comparison drops it.
    void keepRecords(std::map<std::int32_t, std::vector<std::int32_t>>& out) const {
        for (const ChecksumRecord& record : client.localChecksums) out[record.tick] = record.checksums;
    }

    std::unique_ptr<World> world;
    Client client;
    Announcements screen;
    std::int64_t now = 0;
};

class DemoLockstepTest : public testing::Test {
protected:
    DemoLockstepTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        server.addNetwork(testsupport::MemoryNetwork::create(hub).get());
        server.hostSession(String("test"), 0, String());
        server.frameInterval = 4;
        server.running = true;
        host = std::make_unique<Machine>(hub);
        host->client.server = &server;
        guest = std::make_unique<Machine>(hub);
        server.poll();
        keepUnspawnedIds();
    }
    ~DemoLockstepTest() override {
        startState().netCheck = false;
        host.reset();
        guest.reset();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The Worlds here are loaded, not spawned through the clients: their
    /// players keep network id 0, whatever ids the server's Version gave.
    void keepUnspawnedIds() {
        for (Machine* machine : {host.get(), guest.get()}) {
            machine->client.poll();
            machine->client.ownPlayerId = 0;
        }
    }
    /// Runs both machines frame by frame until the host's World reaches the tick.
    void runTo(std::int32_t tick, std::int32_t injectAt = -1) {
        while (host->world->tickCount < tick) {
            const std::int32_t before = host->world->tickCount;
            if (guest->world->tickCount == injectAt) injectDifference();
            host->frame();
            guest->frame();
            host->keepRecords(hostRecords);
            guest->keepRecords(guestRecords);
            ASSERT_EQ(host->world->tickCount, before + 1) << "the host stalled";
            ASSERT_EQ(guest->world->tickCount, host->world->tickCount) << "the machines fell apart";
        }
    }
    /// Moves the marked entity on the guest only.
    void injectDifference() {
        Entity* entity = guest->world->table()[marked].entity;
        {
            Vector3 moved = entity->worldPosition();
            moved.x += 1.0f;
            entity->setWorldPosition(moved);
        }
    }
    /// The first live entity beyond the null one, named alike on both machines.
    void markEntity() {
        const std::vector<EntityTableSlot>& table = host->world->table();
        for (std::size_t i = 1; i < table.size() && marked == 0; ++i) {
            if (table[i].entity != nullptr && table[i].entity != host->world->getNullEntity()) marked = i;
        }
        ASSERT_NE(marked, 0u);
        host->world->table()[marked].entity->displayName = "marked one";
        guest->world->table()[marked].entity->displayName = "marked one";
    }

    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    CountingServer server;
    std::unique_ptr<Machine> host;
    std::unique_ptr<Machine> guest;
    std::map<std::int32_t, std::vector<std::int32_t>> hostRecords;
    std::map<std::int32_t, std::vector<std::int32_t>> guestRecords;
    std::size_t marked = 0;

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(DemoLockstepTest, twoClientsAndTheHostRunTheDemoMissionInStep) {
    ASSERT_GT(host->world->countEntities(), 1);
    runTo(200);
    ASSERT_EQ(hostRecords.size(), 13u) << "ticks 1, 17, ..., 193";
    EXPECT_EQ(hostRecords, guestRecords);
    EXPECT_EQ(host->world->stateChecksum(), guest->world->stateChecksum());
    EXPECT_EQ(server.outOfSyncReports, 0);
    EXPECT_FALSE(host->client.outOfSyncReported);
    EXPECT_FALSE(guest->client.outOfSyncReported);
    EXPECT_TRUE(host->client.receivedChecksums.empty()) << "every host request was compared";
}

TEST_F(DemoLockstepTest, aDifferenceInOneEntityIsReportedOnceAndUnderNetCheckByName) {
    for (const bool netCheck : {false, true}) {
        SCOPED_TRACE(netCheck ? "-netcheck" : "whole-state value in the frame header");
        if (netCheck) {
            // A fresh game for the second case.
            host.reset();
            guest.reset();
            host = std::make_unique<Machine>(hub);
            host->client.server = &server;
            guest = std::make_unique<Machine>(hub);
            server.resetLobby();
            server.running = true;
            server.poll();
            keepUnspawnedIds();
            server.outOfSyncReports = 0;
            marked = 0;
        }
        startState().netCheck = netCheck;
        markEntity();
        runTo(60, 17);
        EXPECT_EQ(server.outOfSyncReports, 1);
        EXPECT_TRUE(guest->client.outOfSyncReported);
        EXPECT_FALSE(host->client.outOfSyncReported);
        if (!netCheck) {
            EXPECT_TRUE(guest->screen.lines.empty());
            continue;
        }
        ASSERT_FALSE(guest->screen.lines.empty());
        const std::string expected =
            "Checksum frame 17: mismatched checksum for element " + std::to_string(marked) + "(marked one)";
        EXPECT_EQ(guest->screen.lines.front(), expected);
        EXPECT_TRUE(host->screen.lines.empty());
    }
}

}  // namespace
