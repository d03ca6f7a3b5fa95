// A running campaign saved into one file and loaded again: the working files
// come back byte for byte, stored paths only name files of the temporary
// folder, and a damaged saved game leaves the folder as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/save_header/SaveHeader.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

// One file to be packed into a hand-made saved game. With claimedSize left at -1 the true length
// is written; {"short.sav", "abc", 4000} announces 4000 bytes but supplies three.
struct StoredEntry {
    std::string path;
    std::string bytes;
    /// The size field when it is not the bytes' own.
    long long claimedSize = -1;
};

// Builds a saved game without Campaign::saveGame(), so that tests can store entries it would not
// write. The order must match what loadGame() reads: save header, tagged stream header, entry
// count, then path, size and bytes for each entry.
std::string savedGameBytes(const std::vector<StoredEntry>& entries, const char* tag = "<campaign_save>") {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    SaveHeader header;
    header.campaignSave = 1;
    header.write(out);
    StreamHeader(String(tag), 1).write(out);
    out.writeUInt(static_cast<std::uint32_t>(entries.size()));
    for (const StoredEntry& entry : entries) {
        out.writeString(String(entry.path.c_str()));
        out.writeUInt(static_cast<std::uint32_t>(entry.claimedSize >= 0 ? entry.claimedSize : entry.bytes.size()));
        // The bytes are written by their real length whatever the size field says, which is how
        // the two can be made to disagree.
        out.write(entry.bytes.data(), static_cast<std::int32_t>(entry.bytes.size()));
    }
    // The length is passed explicitly because stored files may contain zero bytes, which would
    // otherwise end the string early.
    return std::string(file->text().c_str(), file->text().length());
}

// Takes the last three bytes off, so a final entry "abcdef" keeps its size of 6 but only "abc" of
// its content. The input must have at least three bytes, or the subtraction wraps round and
// nothing is cut.
std::string cutSavedGame(const std::string& bytes) { return bytes.substr(0, bytes.size() - 3); }

using FolderFiles = std::map<std::string, std::string>;

}  // namespace

class CampaignSavedGameTest : public testing::Test {
protected:
    CampaignSavedGameTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        imageFormatManager().addStandardDevices();
        // The path is a global that startCampaign() overwrites, so its value is kept here and put
        // back by the destructor.
        savedPath_ = campaignFilePath;
        fileManager().makeFolder(String("/c:/$$current$$/"));
        // This file sits among the working files but belongs to no campaign, so it must not turn
        // up in a saved game.
        drive.write("$$current$$/warning.txt", "temporary files");
        drive.write("campaigns/readme.txt", "campaign files");
        drive.write("save/readme.txt", "saved games");
    }
    ~CampaignSavedGameTest() override {
        fileManager().resetForTests();
        campaignFilePath = savedPath_;
    }

    /// A campaign file on disc, one left story location with its working
    /// file, one not yet left, and an encounter save that is not current.
    void startCampaign(Campaign& campaign) {
        CoreMission alpha;
        alpha.name = "Alpha";
        alpha.missionFile = "missions/alpha.mis";
        CoreMission bravo = alpha;
        bravo.name = "Bravo";
        bravo.missionFile = "missions/bravo.mis";
        campaign.coreMissions = {alpha, bravo};
        campaign.gridWidth = campaign.gridHeight = 1;
        campaign.resizeGrid();
        // The campaign goes to disc while both locations still name their mission files. The
        // changes below are made only in memory, so finding them after a load shows that they came
        // from the saved game and not from world.cam. A failed assertion here ends only this
        // helper, not the test that called it.
        ASSERT_TRUE(campaign.save(String("campaigns/world.cam"), nullptr, false));
        campaignFilePath = "campaigns/world.cam";
        campaign.coreMissions[0].missionFile = "/c:/$$current$$/alpha.sav";
        campaign.partyX = 321.0f;
        // The length is given because the text has a zero byte inside: 12 characters, then the
        // bytes 0, 1 and 255, make 15.
        drive.write("$$current$$/alpha.sav", std::string("alpha's save\0\x01\xff", 15));
        drive.write("$$current$$/random.sav", "an encounter left earlier");
    }

    FolderFiles temporaryFiles() const {
        FolderFiles files;
        for (const auto& item : std::filesystem::directory_iterator(drive.path() / "$$current$$")) {
            if (!item.is_regular_file()) continue;
            // Binary mode keeps line ends and control bytes as they are on disc, which a
            // byte-for-byte comparison needs.
            std::ifstream in(item.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[item.path().filename().string()] = bytes.str();
        }
        return files;
    }

    // Tests empty the folder between saving and loading, so that whatever is found afterwards was
    // put there by the load.
    void clearTemporaryFolder() {
        for (const auto& item : std::filesystem::directory_iterator(drive.path() / "$$current$$"))
            std::filesystem::remove(item.path());
    }

    testsupport::TempDrive drive;

private:
    String savedPath_;
};

TEST_F(CampaignSavedGameTest, saveThenLoadGivesBackTheWorkingFilesByteForByte) {
    Campaign campaign;
    startCampaign(campaign);
    SaveHeader header;
    header.leaderName = "Ada";
    ASSERT_TRUE(campaign.saveGame(String("save/one.sav"), nullptr, header, nullptr, false));
    // The caller did not set this mark: saveGame() sets it in the header it was given.
    EXPECT_EQ(header.campaignSave, 1);

    // The header stands at the front of the file and can be read on its own, without loading the
    // campaign behind it.
    SaveHeader read;
    ASSERT_TRUE(read.readFromFile(String("save/one.sav")));
    EXPECT_EQ(read.campaignSave, 1);
    EXPECT_STREQ(read.leaderName.c_str(), "Ada");

    // Taken after saveGame(), because saving also writes the reference campaign, save.cam, into
    // the temporary folder.
    const FolderFiles before = temporaryFiles();
    ASSERT_TRUE(before.count("save.cam"));
    clearTemporaryFolder();

    Campaign loaded;
    ASSERT_TRUE(loaded.loadGame(String("save/one.sav"), nullptr));
    // Not const, because operator[] adds an empty entry for a missing name. For the same reason
    // the size is checked before any lookup.
    FolderFiles after = temporaryFiles();
    // The saved game holds the reference campaign and the left story
    // location, not the earlier encounter nor other files of the folder.
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(after["alpha.sav"], before.at("alpha.sav"));
    EXPECT_EQ(after["save.cam"], before.at("save.cam"));
    ASSERT_EQ(loaded.coreMissions.size(), 2u);
    EXPECT_STREQ(loaded.coreMissions[0].missionFile.c_str(), "/c:/$$current$$/alpha.sav");
    EXPECT_FLOAT_EQ(loaded.partyX, 321.0f);
}

TEST_F(CampaignSavedGameTest, entriesNamingOtherFoldersRestoreIntoTheTemporaryFolder) {
    Campaign campaign;
    startCampaign(campaign);
    // Writes save.cam into the temporary folder, which gives the test real campaign bytes to pack
    // under another path.
    ASSERT_TRUE(campaign.saveCurrentMission(nullptr, nullptr));
    const std::string reference = temporaryFiles().at("save.cam");
    clearTemporaryFolder();
    // Only the part after the last slash or backslash counts, so all three land in the temporary
    // folder. The first also shows that the reference campaign is found when its name is written
    // SAVE.cam, since the load succeeds with two missions.
    drive.write("saves/moved.sav", savedGameBytes({{"/d:/elsewhere/SAVE.cam", reference},
                                                   {"../../x.sav", "climbing"},
                                                   {"c:\\old\\alpha.sav", "alpha"}}));
    Campaign loaded;
    ASSERT_TRUE(loaded.loadGame(String("saves/moved.sav"), nullptr));
    FolderFiles files = temporaryFiles();
    EXPECT_EQ(files["x.sav"], "climbing");
    EXPECT_EQ(files["alpha.sav"], "alpha");
    EXPECT_FALSE(drive.exists("x.sav"));
    EXPECT_EQ(loaded.coreMissions.size(), 2u);
}

TEST_F(CampaignSavedGameTest, aDamagedSavedGameFailsAndLeavesTheTemporaryFolderAsItWas) {
    Campaign campaign;
    startCampaign(campaign);
    ASSERT_TRUE(campaign.saveCurrentMission(nullptr, nullptr));
    const std::string reference = temporaryFiles().at("save.cam");
    // Stored first in all cases but the one without the campaign tag, under the name of a file
    // already in the folder. A load that wrote entries as it read them would replace save.cam
    // before reaching the bad one.
    const StoredEntry good{"/c:/$$current$$/save.cam", "overwritten"};
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case has a single thing wrong. The oversized entry states its true size, so only the
    // limit can reject it, and the file without the campaign tag carries a valid reference
    // campaign.
    const Case cases[] = {
        {"an entry above the limit", savedGameBytes({good, {"big.sav", std::string(20000001, 'b')}})},
        {"a size beyond the file", savedGameBytes({good, {"short.sav", "abc", 4000}})},
        {"an empty name", savedGameBytes({good, {"", "x"}})},
        {"a dot", savedGameBytes({good, {"/c:/$$current$$/.", "x"}})},
        {"two dots", savedGameBytes({good, {"a/..", "x"}})},
        {"another extension", savedGameBytes({good, {"x.exe", "x"}})},
        {"a drive in the name", savedGameBytes({good, {"c:x.sav", "x"}})},
        {"no campaign tag", savedGameBytes({{"save.cam", reference}}, "<world>")},
        {"a cut file", cutSavedGame(savedGameBytes({good, {"cut.sav", "abcdef"}}))},
    };
    // Taken once before the loop, so each failed load is held against the same untouched folder,
    // contents as well as names.
    const FolderFiles before = temporaryFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WarningCapture warnings;
        drive.write("save/bad.sav", c.bytes);
        Campaign loaded;
        EXPECT_FALSE(loaded.loadGame(String("save/bad.sav"), nullptr));
        EXPECT_EQ(temporaryFiles(), before);
    }
}

TEST_F(CampaignSavedGameTest, aFailingReferenceCampaignFailsTheLoad) {
    testsupport::WarningCapture warnings;
    // Here the saved game itself is well formed and the name is accepted; only the content of
    // save.cam cannot be read as a campaign. The failure therefore has to be passed on from
    // reading the campaign.
    drive.write("save/bad.sav", savedGameBytes({{"save.cam", "not a campaign"}}));
    Campaign loaded;
    EXPECT_FALSE(loaded.loadGame(String("save/bad.sav"), nullptr));
}

// The program keeps one campaign record: each load of a saved game (the
// menu's, or the world map's after a mission) reads into it. A table the
// record kept across loads doubled with each one, until some fifteen loads
// on the saved game was too big to read back.
TEST_F(CampaignSavedGameTest, aCampaignLoadedAgainAndAgainInOneProgramSavesTheSameGame) {
    Campaign campaign;
    // These two rows are the table being watched. If each load added to them, there would be 4
    // after the first round, 8 after the second and over two million after the twentieth.
    campaign.recruitRows = {{"start", "entities/characters/a.ent", "add"},
                            {"ferry", "entities/characters/b.ent", "disabled"}};
    startCampaign(campaign);
    SaveHeader header;
    ASSERT_TRUE(campaign.saveGame(String("save/round0.sav"), nullptr, header, nullptr, false));
    const auto first = std::filesystem::file_size(drive.path() / "save/round0.sav");
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        const std::string previous = "save/round" + std::to_string(round - 1) + ".sav";
        const std::string next = "save/round" + std::to_string(round) + ".sav";
        // Loads into the same record, still full from the round before, and from the file that
        // round wrote. Any growth is thus carried forward and adds up, which a new Campaign per
        // round would hide.
        ASSERT_TRUE(campaign.loadGame(String(previous.c_str()), nullptr));
        ASSERT_TRUE(campaign.saveGame(String(next.c_str()), nullptr, header, nullptr, false));
        // Compares with the size of round 0, not of the previous round, so even slow growth is
        // caught. The assertion stops the test at the first round that differs.
        ASSERT_EQ(std::filesystem::file_size(drive.path() / next), first) << "the same game, the same file";
    }
}
