// A switch given to one machine (-d, reveal all) opens that machine's view
// and nothing else: a game recorded with it plays back without it through
// the same checksums, and a host with it and a plain joiner stay in step.
// The mission is the open-field skirmish with its sight triggers, player 1
// only watching (its characters taken off): while player 1 sees player 2's
// side, a repeating trigger draws a timer from the World's generator, so a
// trigger that fired on one machine alone shows. Without eyes of its own,
// player 1 sees nothing, whatever a local switch shows its view.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/net/Recording.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main_menu/HeadlessMission.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/game/ChecksumLines.h"
#include "tests/support/game/LockstepPeer.h"
#include "tests/support/game/StarterData.h"

namespace {

using gametest::ChecksumLines;

constexpr const char* kMission = "missions/skirmish.mis";

skirmishgen::Options sightTriggerSkirmish() {
    skirmishgen::Options options;
    options.viewTriggers = true;
    return options;
}

/// The timer the sight trigger draws while player 1 sees player 2's side.
std::int64_t sightingTimer(World& world) { return world.timers.getValue(String("sighting")); }

/// The timer's stored end on the game clock, by tick; none while it was never drawn.
using SightingsByTick = std::map<std::int32_t, std::int64_t>;
void noteSighting(SightingsByTick& out) {
    const std::int32_t at = theWorld->timers.indexOf(String("sighting"));
    out[theWorld->tickCount] = at < 0 ? -1 : theWorld->timers.times[static_cast<std::size_t>(at)];
}

class LocalSwitchesTest : public apptest::AppFixture {
protected:
    ~LocalSwitchesTest() override {
        setFrontEndFrameHookForTests({});
        gametest::endGame();
    }

    std::string writeMission() {
        const std::filesystem::path folder = drive.path() / "run";
        const skirmishgen::Options options = sightTriggerSkirmish();
        std::filesystem::create_directories(folder / "missions");
        std::ofstream(folder / options.speechFile.c_str(), std::ios::binary) << skirmishgen::speechText();
        readData(QEL_STARTER_DATA);
        std::string bytes;
        {
            World world;
            if (!skirmishgen::fillWorld(world, options)) return {};
            {
                const CurrentWorld current(&world);
                for (const EntityTableSlot& slot : world.table()) {
                    Entity* entity = slot.entity;
                    if (entity != nullptr && entity != world.getNullEntity() && entity->playerIndex == 1)
                        entity->remove();
                }
                world.flushDeletedEntities();
                bytes = skirmishgen::starterMissionBytes(world);
            }
            missiongen::removeAllEntities(world);
        }
        gameData().resetForTests();
        fileManager().resetForTests();
        std::ofstream(folder / "missions" / "skirmish.mis", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (bytes.empty()) return {};
        return folder.string() + ";" + QEL_STARTER_DATA;
    }

    void readData(const std::string& search) { gametest::readGameData(String(search.c_str())); }
};

// Recorded by "qel -d -mission", played back in a World of its own without
// the switch: the same checksum on every checksum tick.
TEST_F(LocalSwitchesTest, aGameRecordedWithRevealAllPlaysBackWithoutItThroughTheSameChecksums) {
    const std::string search = writeMission();
    ASSERT_FALSE(search.empty());
    ChecksumLines program;
    SightingsByTick programSightings;
    setFrontEndFrameHookForTests([&](Client& client) {
        noteSighting(programSightings);
        gametest::keepChecksumLines(client, program);
    });
    const char* argv[] = {"qel", "-d", "-path", search.c_str(), "-nosound", "-mission", kMission, "-ticks", "900"};
    programMain(makeArgumentList(static_cast<int>(std::size(argv)), argv));
    setFrontEndFrameHookForTests({});
    ASSERT_TRUE(startState().revealAll) << "-d was taken";
    ASSERT_GT(program.size(), 20u);
    ASSERT_TRUE(drive.exists("replays/last.rep"));

    startState().revealAll = false;
    readData(search);
    theWorld = new World();
    theWorld->reset();
    Recording recording;
    ASSERT_TRUE(recording.load(String("replays/last.rep")));
    SightingsByTick replaySightings;
    const HeadlessMissionResult replay =
        runHeadlessReplay(recording, 900, nullptr, [&](Client&) { noteSighting(replaySightings); });
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    ChecksumLines played;
    for (const HeadlessMissionResult::ChecksumLine& line : replay.checksumLines)
        played.emplace_back(line.tick, line.value);
    ASSERT_TRUE(gametest::replayPassesTheSameChecksums(program, played));
    // The sight trigger's draws, tick by tick, where both runs reached.
    for (const auto& [tick, end] : programSightings) {
        const auto replayed = replaySightings.find(tick);
        if (replayed == replaySightings.end()) continue;
        ASSERT_EQ(replayed->second, end) << "the sight trigger fired in one run alone at tick " << tick;
    }
    EXPECT_GT(replaySightings.size(), 100u);
}

/// One machine of a game between two, started with -d or without: its own
/// switches are on while it loads and runs its frames.
class Peer : public gametest::LockstepPeer {
public:
    Peer(testsupport::MemoryHub& hub, bool revealAll) : LockstepPeer(hub), revealAll_(revealAll) {
        window.textPopupHook = [](const String&, const String&) { return true; };
        startState().revealAll = revealAll_;
        loadMission(String(kMission), [this](World& world) {
            loaded = world.players.size() >= 3;
            // The raiders make up their squad, which the sight trigger asks about.
            for (const EntityTableSlot& slot : world.table()) {
                Entity* entity = slot.entity;
                if (entity == nullptr || entity == world.getNullEntity() || !entity->isActor()) continue;
                if (entity->playerIndex == 2) world.players[2].squad.push_back(entity->getHandle());
            }
        });
        startState().revealAll = false;
    }

    bool loaded = false;

private:
    void beforeTick() override { startState().revealAll = revealAll_; }
    void afterTick() override { startState().revealAll = false; }

    bool revealAll_;
};

TEST_F(LocalSwitchesTest, aHostWithRevealAllAndAPlainJoinerStayInStepOverASightTrigger) {
    const std::string search = writeMission();
    ASSERT_FALSE(search.empty());
    readData(search);
    resetTriggerActionState();
    gametest::LockstepServer net;
    Peer host(net.hub, true);
    host.client.server = &net.server;
    Peer joiner(net.hub, false);
    ASSERT_TRUE(host.loaded && joiner.loaded);
    net.start({&host, &joiner});
    for (int frame = 0; frame < 400; ++frame) {
        host.frame();
        joiner.frame();
        ASSERT_EQ(joiner.world->tickCount, host.world->tickCount) << "the machines fell apart";
        const CurrentWorld current(host.world.get());
        ASSERT_EQ(sightingTimer(*host.world), sightingTimer(*joiner.world))
            << "the sight trigger fired on one machine alone at tick " << host.world->tickCount;
    }
    ASSERT_FALSE(host.records.empty());
    EXPECT_EQ(host.records, joiner.records);
    EXPECT_FALSE(host.client.outOfSyncReported);
    EXPECT_FALSE(joiner.client.outOfSyncReported);
}

}  // namespace
