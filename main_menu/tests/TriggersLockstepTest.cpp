// The starter triggers mission as a multiplayer game of two machines (the
// host with the server and a second client, each with a World of its own,
// over the in-memory transport): one player closes each text pop-up at once,
// the other never does, and their games stay equal at every checksum tick.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/TriggerActionState.h"
#include "data/generators/missions/TriggersMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"
#include "tests/support/MemoryNetwork.h"

namespace {

/// One machine of the triggers game: its World, its client and a game window
/// whose player reads the pop-ups (closing them at the next frame or never).
struct TriggersPeer {
    TriggersPeer(testsupport::MemoryHub& hub, bool closesPopups)
        : world(std::make_unique<World>()), closesPopups_(closesPopups) {
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        client.started = true;
        client.singleStep = true;
        client.clock = [this] { return now; };
        window.textPopupHook = [this](const String&, const String&) {
            ++popups;
            open_ = true;
            return true;
        };
        const CurrentWorld current(world.get());
        world->reset();
        world->playing = 1;
        world->handler = &window;
        world->loadMission(String(triggersgen::kMissionPath), true, nullptr, &client);
        world->multiplayer = 1;
        world->initTimeOfDay();
        world->triggers.beforeFirstTick();
        world->lastFrameTime = 0;
    }
    ~TriggersPeer() {
        client.detachNetwork();
        const CurrentWorld current(world.get());
        world->handler = nullptr;
        world.reset();
    }
    TriggersPeer(const TriggersPeer&) = delete;
    TriggersPeer& operator=(const TriggersPeer&) = delete;

    void frame() {
        const CurrentWorld current(world.get());
        now += 70;
        client.tick();
        if (open_ && closesPopups_) {
            open_ = false;
            textPopupClosed() = true;
        }
        for (const ChecksumRecord& record : client.localChecksums) records[record.tick] = record.checksums;
    }

    std::unique_ptr<World> world;
    Client client;
    GameWindowRecord window;
    std::int64_t now = 0;
    int popups = 0;
    std::map<std::int32_t, std::vector<std::int32_t>> records;

private:
    bool closesPopups_;
    bool open_ = false;
};

class TriggersLockstepTest : public testing::Test {
protected:
    TriggersLockstepTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        gameData().load();
        resetTriggerActionState();
    }
    ~TriggersLockstepTest() override {
        resetTriggerActionState();
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    Dictionary::FileOpener previousOpener_;
};

TEST_F(TriggersLockstepTest, onePlayerClosingThePopupsAndOneNeverStayInStepPastTheDebriefing) {
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    Server server;
    server.addNetwork(testsupport::MemoryNetwork::create(hub).get());
    server.hostSession(String("test"), 0, String());
    server.frameInterval = 4;
    server.running = true;
    TriggersPeer host(hub, true);
    host.client.server = &server;
    TriggersPeer guest(hub, false);
    server.poll();
    for (TriggersPeer* peer : {&host, &guest}) {
        peer->client.poll();
        peer->client.ownPlayerId = 0;
    }
    // Past the debriefing: a multiplayer game has no main character to leave
    // by the exit grid, so it runs on.
    for (int frame = 0; frame < 300; ++frame) {
        host.frame();
        guest.frame();
        ASSERT_EQ(guest.world->tickCount, host.world->tickCount) << "the machines fell apart";
    }
    for (TriggersPeer* peer : {&host, &guest})
        EXPECT_EQ(std::string(peer->world->variables.get(String(triggersgen::kDoneVariable)).c_str()), "1");
    EXPECT_EQ(host.popups, 2) << "the briefing and the debriefing";
    EXPECT_EQ(guest.popups, 2);
    ASSERT_FALSE(host.records.empty());
    EXPECT_EQ(host.records, guest.records);
    EXPECT_EQ(host.world->stateChecksum(), guest.world->stateChecksum());
    EXPECT_FALSE(host.client.outOfSyncReported);
    EXPECT_FALSE(guest.client.outOfSyncReported);
}

}  // namespace
