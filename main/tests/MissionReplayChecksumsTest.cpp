// The starter skirmish run as a user runs it, "qel -mission", and its replay
// played in a World of its own (as a peer or the replay tool plays it): both
// pass through the same checksums on every checksum tick and end alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/net/Client.h"
#include "game/net/Recording.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main_menu/HeadlessMission.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/game/ChecksumLines.h"
#include "tests/support/game/StarterData.h"

namespace {

using gametest::ChecksumLines;

class MissionReplayChecksumsTest : public apptest::AppFixture {
protected:
    ~MissionReplayChecksumsTest() override {
        setFrontEndFrameHookForTests({});
        gametest::endGame();
    }

    /// The state checksum of the program's result line; 0 when it printed none.
    std::uint32_t resultLineChecksum(const std::string& mission) const {
        const std::string start = "Mission " + mission + ": tick ";
        for (const std::string& line : logLines()) {
            if (line.rfind(start, 0) != 0) continue;
            const std::size_t at = line.find("state checksum ");
            unsigned value = 0;
            if (at != std::string::npos && std::sscanf(line.c_str() + at, "state checksum %X", &value) == 1)
                return value;
        }
        return 0;
    }

    /// Plays the replay file in a fresh World on the data, as the replay tool does.
    HeadlessMissionResult playReplay(const String& search, const String& path, std::int32_t ticks) {
        gametest::readGameData(search);
        theWorld = new World();
        theWorld->reset();
        Recording recording;
        if (!recording.load(path)) return {};
        return runHeadlessReplay(recording, ticks);
    }
};

TEST_F(MissionReplayChecksumsTest, theSkirmishAndItsReplayInAnotherWorldPassTheSameChecksumsToTheEnd) {
    const std::string mission = "missions/skirmish.mis";
    std::filesystem::create_directories(drive.path() / "run");
    const std::string search = (drive.path() / "run").string() + ";" + QEL_STARTER_DATA;
    ChecksumLines program;
    setFrontEndFrameHookForTests([&](Client& client) { gametest::keepChecksumLines(client, program); });
    // Past the fight's end: the mission's own end closes the run.
    const char* argv[] = {"qel", "-path", search.c_str(), "-nosound", "-mission", mission.c_str(), "-ticks", "8000"};
    programMain(makeArgumentList(static_cast<int>(std::size(argv)), argv));
    setFrontEndFrameHookForTests({});
    const std::uint32_t programEnd = resultLineChecksum(mission);
    ASSERT_NE(programEnd, 0u) << "no result line";
    ASSERT_GT(program.size(), 100u) << "the fight ran its course";
    ASSERT_TRUE(drive.exists("replays/last.rep")) << "the replay is on drive C";

    const HeadlessMissionResult replay = playReplay(String(search.c_str()), String("replays/last.rep"), 8000);
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    ChecksumLines played;
    for (const HeadlessMissionResult::ChecksumLine& line : replay.checksumLines)
        played.emplace_back(line.tick, line.value);
    ASSERT_TRUE(gametest::replayPassesTheSameChecksums(program, played));
    EXPECT_EQ(replay.checksum, programEnd) << "the replay ends where the program's result line does";
    EXPECT_EQ(replay.result, 1) << "side 1 wins in both";
}

}  // namespace
