// Every starter mission a network game may be played on, filled to the
// players its header allows, as every machine spawns them: each squad
// starts at a place of its own, well away from every other squad's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/Options.h"
#include "game/net/PlayerInfo.h"
#include "game/net/tests/NetTestSupport.h"
#include "game/world/World.h"
#include "tests/support/game/StarterData.h"

namespace {

/// Closer than this, two squads are in each other's fight from the first tick.
constexpr float kApart = 40.0f;

/// The starter data's missions, by their paths in the data.
std::vector<std::string> starterMissions() {
    std::vector<std::string> paths;
    const std::filesystem::path root(QEL_STARTER_DATA);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".mis")
            paths.push_back(entry.path().lexically_relative(root).generic_string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

/// The entry a lobby sends for a player who chose no slot and no team.
PlayerInfo lobbyEntry(std::int32_t id) {
    PlayerInfo entry;
    playerinfo::occupied(entry) = 1;
    playerinfo::human(entry) = 1;
    playerinfo::inGame(entry) = 1;
    playerinfo::setPlayerId(entry, id);
    playerinfo::setTransportId(entry, static_cast<std::uint32_t>(id));
    String name;
    name.format("Player %d", static_cast<int>(id));
    entry.setName(name);
    entry.colourIndex = id;
    return entry;
}

class StarterNetworkStartsTest : public ::testing::Test {
protected:
    /// The mission loaded and its players spawned in the client's three passes;
    /// each player's start, or nothing when the mission would not load.
    std::vector<Vector3> startsOf(const std::string& mission, std::int32_t& allowed) {
        World& world = *theWorld;
        world.loadMission(String(mission.c_str()), true, nullptr, nullptr);
        allowed = world.mplayerHeader.maxPlayers;
        if (!world.map.isReady() || allowed < 2) return {};
        EXPECT_TRUE(world.setGameSettings(Options::instance().gameSettings, true));
        EXPECT_TRUE(world.beginSpawning(allowed));
        std::vector<PlayerInfo> entries;
        for (std::int32_t id = 1; id <= allowed; ++id) entries.push_back(lobbyEntry(id));
        std::vector<PlayerInfo> left;
        // As the client spawns: each player's own slot, then a free one of its team, then any.
        constexpr std::array<std::pair<bool, bool>, 3> kPasses{{{true, true}, {false, true}, {false, false}}};
        for (const auto& [exactSlot, requireTeam] : kPasses) {
            left.clear();
            for (const PlayerInfo& entry : entries) {
                World::SquadList none;
                if (!world.spawnPlayer(entry, none, exactSlot, requireTeam)) left.push_back(entry);
            }
            entries = left;
        }
        EXPECT_TRUE(entries.empty()) << "every player was given a slot";
        EXPECT_TRUE(world.spawnWorld());
        std::vector<Vector3> starts;
        for (std::int32_t id = 1; id <= allowed; ++id) {
            const Player* player = world.findPlayerByNetworkId(id);
            if (player == nullptr) {
                ADD_FAILURE() << "player " << id << " is in no slot";
                continue;
            }
            EXPECT_EQ(player->info.observer, 0) << "player " << id << " found no start and only watches";
            starts.push_back(player->startPosition);
        }
        return starts;
    }

    worldtest::ScopedWorld scoped;

private:
    gametest::StarterData starterData_;
};

TEST_F(StarterNetworkStartsTest, everySquadOfAFullGameStartsApartFromEveryOther) {
    std::vector<std::string> networkMissions;
    for (const std::string& mission : starterMissions()) {
        SCOPED_TRACE(mission);
        std::int32_t allowed = 0;
        const std::vector<Vector3> starts = startsOf(mission, allowed);
        theWorld->reset();
        if (starts.empty()) continue;
        networkMissions.push_back(mission);
        for (std::size_t a = 0; a < starts.size(); ++a) {
            for (std::size_t b = a + 1; b < starts.size(); ++b) {
                const float distance = (starts[a] - starts[b]).length();
                EXPECT_GE(distance, kApart) << "players " << a + 1 << " and " << b + 1 << " of " << allowed << " start "
                                            << distance << " apart";
            }
        }
    }
    // The lobby's first mission is one of them.
    EXPECT_NE(std::find(networkMissions.begin(), networkMissions.end(), "missions/assault/uphill battle.mis"),
              networkMissions.end())
        << testing::PrintToString(networkMissions);
}

}  // namespace
