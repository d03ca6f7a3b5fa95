// Every mission of the starter data names ambient music whose two tracks the
// starter data holds, so a mission is not silent between battles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/Client.h"
#include "game/world/MissionMusic.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"

namespace {

class StarterMissionMusicTest : public StarterDataReadTest {};

TEST_F(StarterMissionMusicTest, everyStarterMissionsAmbientTracksAreThere) {
    const std::vector<std::string> paths = starterMissionPaths();
    ASSERT_GE(paths.size(), 10u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(path.c_str()), true, nullptr, &client);
        const String stem = theWorld->ambientMusic;
        ASSERT_FALSE(stem.empty()) << "no ambient music";
        for (std::int32_t n = 1; n <= 2; ++n) {
            const String track = String("music/") + ambientMusicTrack(stem, n);
            EXPECT_TRUE(fileManager().exists(track)) << track.c_str();
        }
    }
}

}  // namespace
