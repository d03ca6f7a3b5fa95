// Every kind of save the player or an editor makes, written through a disk
// that fails at one step after another: until the save goes through whole,
// each attempt fails and leaves the old file byte for byte and no temporary
// file beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/net/Client.h"
#include "game/net/Recording.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/fs/Fs.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

/// One kind of save: the file below drive C it replaces and how it is written.
struct SaveKind {
    const char* kind;
    std::string file;
    std::function<bool()> save;
};

class SaveFailureTest : public testing::Test {
protected:
    SaveFailureTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String((drive.path().string() + ";" + QEL_STARTER_DATA).c_str()));
        registerEntityClasses();
        gameData().load();
        for (const char* folder : {"campaigns", "missions", "characters", "replays", "$$current$$"})
            std::filesystem::create_directories(drive.path() / folder);
    }
    ~SaveFailureTest() override {
        platform::injectDiskFailureForTests(0);
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The temporary files left anywhere on drive C.
    std::vector<std::string> temporariesLeft() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.path()))
            if (platform::isTemporaryName(entry.path().filename().string()))
                left.push_back(entry.path().lexically_relative(drive.path()).string());
        return left;
    }

    /// Fails the disk at step 1, 2, ... of the save until a save runs past the failing step.
    void expectEveryFailedStepKeepsTheOldFile(const SaveKind& row) {
        SCOPED_TRACE(row.kind);
        const std::string old = std::string("the player's older ") + row.kind + "\n";
        // Each failure tells of itself: the lines are expected, not shown.
        const testsupport::WarningCapture warnings;
        int failedSaves = 0;
        for (int step = 1;; ++step) {
            ASSERT_LT(step, 100000) << "the save never went through";
            drive.write(row.file, old);
            platform::injectDiskFailureForTests(step);
            const bool saved = row.save();
            const int steps = platform::diskStepsForTests();
            platform::injectDiskFailureForTests(0);
            if (saved) {
                // A step that failed yet let the save through would have cut
                // the file on a disk that stays full.
                EXPECT_LT(steps, step) << "the save went through although the disk failed at step " << step;
                EXPECT_NE(drive.read(row.file), old) << "a save that says it went through wrote the file";
                EXPECT_EQ(temporariesLeft(), std::vector<std::string>{});
                break;
            }
            ASSERT_GE(steps, step) << "the save fails with a sound disk";
            ++failedSaves;
            EXPECT_EQ(drive.read(row.file), old) << "the disk failed at step " << step;
            EXPECT_EQ(temporariesLeft(), std::vector<std::string>{}) << "the disk failed at step " << step;
        }
        EXPECT_GE(failedSaves, 3) << "at least making the temporary, a write and the rename can fail";
    }

    testsupport::TempDrive drive;

private:
    Dictionary::FileOpener previousOpener_;
};

/// The first character of the running World.
EntityHandle anyCharacter() {
    for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
        auto* actor = dynamic_cast<Actor*>(theWorld->lookup(theWorld->handleOfSlot(slot)));
        if (actor != nullptr) return actor->getHandle();
    }
    return EntityHandle();
}

/// A one-location campaign whose location is the starter skirmish.
void makeOneLocationCampaign(Campaign& campaign) {
    CoreMission location;
    location.name = "field";
    location.missionFile = "missions/skirmish.mis";
    campaign.coreMissions = {location};
    campaign.gridWidth = campaign.gridHeight = 1;
    campaign.resizeGrid();
}

/// The path of the running campaign's file, for a test's scope.
class CampaignPathScope {
public:
    explicit CampaignPathScope(const char* path) : previous_(campaignFilePath) { campaignFilePath = path; }
    ~CampaignPathScope() { campaignFilePath = previous_; }
    CampaignPathScope(const CampaignPathScope&) = delete;
    CampaignPathScope& operator=(const CampaignPathScope&) = delete;

private:
    String previous_;
};

TEST_F(SaveFailureTest, aSaveOfEveryKindFailingAtAnyStepKeepsTheOldFileWholeAndLeavesNoTemporary) {
    const CampaignPathScope campaignPath("campaigns/world.cam");
    // Played in the skirmish: its saved game holds the location's working file.
    Campaign campaign;
    makeOneLocationCampaign(campaign);
    campaign.currentMissionFile = "missions/skirmish.mis";
    campaign.missionKind = MissionKindCore;
    Campaign edited;
    makeOneLocationCampaign(edited);

    constexpr std::int32_t kSavedAt = 3;
    bool ran = false;
    HeadlessMissionResult played;
    {
        const menutest::RunWorld run;
        played = runHeadlessMission(
            String("missions/skirmish.mis"), kSavedAt + 2, nullptr, nullptr, false, [&](Client& client) {
                if (ran || theWorld->tickCount != kSavedAt) return;
                ran = true;
                const EntityHandle character = anyCharacter();
                ASSERT_FALSE(character.isNull()) << "the skirmish has characters";
                const std::vector<SaveKind> rows = {
                    {"game save", "saved.sav",
                     [&] {
                         SaveHeader header;
                         return theWorld->save(String("/c:/saved.sav"), nullptr, &header, &client);
                     }},
                    {"quick save", "quicksave.sav",
                     [&] {
                         SaveHeader header;
                         return theWorld->save(quickSavePath(), nullptr, &header, &client);
                     }},
                    {"campaign saved game", "campaign.sav",
                     [&] {
                         SaveHeader header;
                         return campaign.saveGame(String("/c:/campaign.sav"), nullptr, header, &client, false);
                     }},
                    {"editor mission", "missions/edited.mis",
                     [] { return theWorld->save(String("/c:/missions/edited.mis"), nullptr, nullptr, nullptr); }},
                    {"character file", "characters/hero.chr",
                     [&] { return saveCharacterFile(String("/c:/characters/hero.chr"), character); }},
                };
                for (const SaveKind& row : rows) expectEveryFailedStepKeepsTheOldFile(row);
            });
    }
    ASSERT_TRUE(played.loaded) << played.error.c_str();
    ASSERT_TRUE(ran);

    const std::vector<SaveKind> rows = {
        {"campaign file", "campaigns/world.cam",
         [&] { return edited.save(String("/c:/campaigns/world.cam"), nullptr, false); }},
        {"settings file", "qel.cfg", [] { return Options::instance().save(); }},
        {"replay", "replays/last.rpl", [&] { return played.recording.save(String("/c:/replays/last.rpl")); }},
    };
    for (const SaveKind& row : rows) expectEveryFailedStepKeepsTheOldFile(row);
}

}  // namespace
