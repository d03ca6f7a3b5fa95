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

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/Recording.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main_menu/HeadlessMission.h"
#include "std_app/tests/AppFixture.h"

namespace {

using ChecksumLines = std::vector<std::pair<std::int32_t, std::int32_t>>;

class MissionReplayChecksumsTest : public apptest::AppFixture {
protected:
    ~MissionReplayChecksumsTest() override {
        setFrontEndFrameHookForTests({});
        if (theWorld != nullptr) {
            theWorld->endMission();
            delete theWorld;
            theWorld = nullptr;
        }
        gameData().resetForTests();
        fileManager().resetForTests();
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
        fileManager().setSearchPath(search);
        Dictionary::setFileOpener([](const String& file, std::int32_t mode) { return fileManager().open(file, mode); });
        registerEntityClasses();
        gameData().load();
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
    setFrontEndFrameHookForTests([&](Client& client) {
        for (const ChecksumRecord& record : client.localChecksums)
            if (program.empty() || record.tick > program.back().first)
                program.emplace_back(record.tick, Client::wholeStateValue(record));
    });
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
    ASSERT_GE(played.size(), program.size());
    played.resize(program.size());
    for (std::size_t i = 0; i < program.size(); ++i) {
        ASSERT_EQ(played[i], program[i]) << "the replay parts from the program at checksum tick " << program[i].first;
    }
    EXPECT_EQ(replay.checksum, programEnd) << "the replay ends where the program's result line does";
    EXPECT_EQ(replay.result, 1) << "side 1 wins in both";
}

}  // namespace
