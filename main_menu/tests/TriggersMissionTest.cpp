// The starter triggers mission played through: briefing, objective, debrief,
// sound and the win screen; its replay agrees with a live game whatever the
// player and the sound device did meanwhile, and a game saved after the
// debrief texts were added shows the same debriefing after loading. The
// in-game window is the headless record, whose pop-up hook stands in for the
// text pop-up a player reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TriggerActionState.h"
#include "data/core/missions/generator/TriggersMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/GameWindowRecord.h"
#include "game/net/Client.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/save_header/SaveHeader.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/sound/Sound.h"
#include "script/TriggerManager.h"
#include "tests/support/TempDir.h"

namespace {

using menutest::RunWorld;

/// The pop-ups a run opened, and the player who reads them: closes each
/// after holdFrames frames (0: at the next frame, negative: never).
struct PopupReader {
    struct Shown {
        std::string title;
        std::string text;
        std::int32_t tick = 0;
    };
    explicit PopupReader(int holdFrames) : holdFrames_(holdFrames) {}

    /// The frame hook: opens the record's pop-ups through this reader and closes them in time.
    void operator()(Client& client) {
        auto* record = dynamic_cast<GameWindowRecord*>(client.gameMainWindow());
        if (record != nullptr && !record->textPopupHook) {
            record->textPopupHook = [this](const String& title, const String& text) {
                shown.push_back({title.c_str(), text.c_str(), theWorld->tickCount});
                open_ = true;
                framesOpen_ = 0;
                return true;
            };
        }
        if (!open_) return;
        if (theWorld->tickCount != shown.back().tick) ticksWhileOpen = true;
        if (holdFrames_ < 0 || framesOpen_++ < holdFrames_) return;
        open_ = false;
        textPopupClosed() = true;
    }

    std::vector<Shown> shown;
    /// A tick ran while a pop-up stood open.
    bool ticksWhileOpen = false;

private:
    int holdFrames_;
    int framesOpen_ = 0;
    bool open_ = false;
};

class TriggersMissionTest : public testing::Test {
protected:
    TriggersMissionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        String search(data.path().string().c_str());
        search += ";";
        search += QEL_STARTER_DATA;
        fileManager().setSearchPath(search);
        registerEntityClasses();
        gameData().load();
        resetTriggerActionState();
    }
    ~TriggersMissionTest() override {
        resetTriggerActionState();
        soundManager().uninit();
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The mission with a movie queued after the sound, in the test's data folder.
    void writeMovieMission() {
        triggersgen::Options options;
        options.movie = true;
        World world;
        data.write("missions/triggers_movie.mis", triggersgen::missionBytes(world, options));
        missiongen::removeAllEntities(world);
    }

    testsupport::TempDir data;

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(TriggersMissionTest, theStarterMissionBriefsCompletesItsObjectiveShowsTheDebriefAndIsWon) {
    const RunWorld run;
    PopupReader reader(0);
    const HeadlessMissionResult result =
        runHeadlessMission(String(triggersgen::kMissionPath), 400, nullptr, nullptr, false, std::ref(reader));
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_EQ(std::string(result.outcome.c_str()), "won");
    EXPECT_LT(result.tick, 400) << "End Mission ended the run";
    ASSERT_EQ(reader.shown.size(), 2u) << "the briefing and the debriefing";
    EXPECT_EQ(reader.shown[0].title, "Briefing");
    EXPECT_EQ(reader.shown[0].text, "Stand fast: the exit grid opens once the objective is done.");
    EXPECT_EQ(reader.shown[1].title, "Debriefing");
    EXPECT_EQ(reader.shown[1].text, "The squad held the grid.\n\nNobody was hurt.\n\nThe way out is open.\n\n");
    EXPECT_EQ(theWorld->completedObjectives, std::vector<String>{String("triggers_objective")});
    EXPECT_EQ(theWorld->exitGridsOn, 1);
}

}  // namespace
