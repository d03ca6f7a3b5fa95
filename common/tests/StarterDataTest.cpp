// The starter data tree in the repository: the text tables the run command
// loads when no game data is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "common/DiscLocator.h"
#include "common/Language.h"
#include "engine/filemanager/FileManager.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kStarterRoot = QEL_STARTER_DATA;
const fs::path kLocale = kStarterRoot / "locale";

/// The file manager searches only the starter tree.
class StarterDataTest : public testing::Test {
protected:
    StarterDataTest()
        : current_(scratch.path()),
          previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(kStarterRoot.string().c_str()));
        Language::resetForTests();
    }
    ~StarterDataTest() override {
        Language::resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    testsupport::TempDir scratch;

private:
    testsupport::CurrentFolderScope current_;
    Dictionary::FileOpener previousOpener_;
};

TEST_F(StarterDataTest, everyTableLoadsWithItsSentinelAndWithoutWarnings) {
    testsupport::FatalThrows fatal;
    testsupport::WarningCapture warnings;
    Language::load(String("locale"));
    for (const Dictionary* table :
         {&Language::interfaceTexts, &Language::helpTexts, &Language::reasonTexts, &Language::combatTexts,
          &Language::characterTexts, &Language::itemTexts, &Language::ammoTexts, &Language::weaponTexts,
          &Language::tauntTexts, &Language::gameTexts}) {
        EXPECT_STREQ(table->Find(String("sentinel")).c_str(), "!");
    }
    EXPECT_TRUE(warnings.lines().empty()) << warnings.lines().front();
}

TEST_F(StarterDataTest, everyFileOfTheLocaleIsOneTheProgramReadsAndParsesCompletely) {
    std::set<std::string> known(std::begin(Language::kCheckedTableFiles), std::end(Language::kCheckedTableFiles));
    known.insert(std::begin(Language::kGameTextFiles), std::end(Language::kGameTextFiles));
    known.insert(std::begin(Language::kErrorFiles), std::end(Language::kErrorFiles));
    known.insert(Language::kBadWordsFile);
    known.insert(Language::kMissionTextFile);
    // The world map view's encounter question and its forces' texts.
    known.insert("game/encounters.txt");
    // The tutorial missions' text tables, read by the World with their mission.
    for (const char* table : {"missions/tutorial1/tutorial1.txt", "missions/tutorial2/tutorial2a.txt",
                              "missions/tutorial2/tutorial2b.txt", "missions/tutorial2/tutorial2c.txt"})
        known.insert(table);
    // So are the starter campaign's missions'.
    for (const char* table : {"missions/qel/outpost.txt", "missions/qel/ferry.txt", "missions/qel/wreck.txt",
                              "missions/qel/landscapes.txt"})
        known.insert(table);
    // The credits roller's text and the help page are shown as they stand, not read as tables.
    const std::set<std::string> plainTexts = {"gui/credits.txt", "gui/help.txt"};
    known.insert(plainTexts.begin(), plainTexts.end());

    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(kLocale)) {
        if (entry.is_regular_file()) found.insert(entry.path().lexically_relative(kLocale).generic_string());
    }
    EXPECT_EQ(found, known);

    testsupport::WarningCapture warnings;
    for (const std::string& name : found) {
        if (plainTexts.count(name) != 0) continue;
        Dictionary table;
        EXPECT_TRUE(table.Load(String(("locale/" + name).c_str()))) << name;
        // The word list must not hold the sentinel: it would be replaced in every filtered text.
        const bool isWordList = name == Language::kBadWordsFile;
        EXPECT_EQ(table.Find(String("sentinel")).empty(), isWordList) << name;
    }
    EXPECT_TRUE(warnings.lines().empty()) << warnings.lines().front();
}

TEST_F(StarterDataTest, everyInterfaceKeyTheProgramUsesHasAText) {
    Language::load(String("locale"));
    for (const char* key : {"title", "copyright", "log_printScreen", "incorrectCD", "insertCD", "titleCD1", "titleCD2",
                            "titleCD3", "defaultMission_none", "saveFile_fail", "commandLine_noView",
                            "optionsSound_defaultDevice", "optionsSound_deviceNextStart", "optionsSound_3dProvider"}) {
        EXPECT_FALSE(Language::interfaceTexts.Find(String(key)).empty()) << key;
    }
    // Why an order is refused: each reason the characters give has its line.
    for (const char* key : {"log_leftArmBroken", "log_rightArmBroken", "log_weaponFull", "log_enemiesInCombat"}) {
        EXPECT_FALSE(Language::reasonTexts.Find(String(key)).empty()) << key;
    }
    // A quick save says it was written.
    EXPECT_FALSE(Language::gameTexts.Find(String("mission_quickSaved")).empty());
    // The game calendar's date line names the month.
    for (int month = 1; month <= 12; ++month) {
        const String key = String("month_abbrev_") + String(std::to_string(month).c_str());
        EXPECT_FALSE(Language::gameTexts.Find(key).empty()) << key;
    }
    // The disc prompt reads as one sentence.
    EXPECT_STREQ(DiscLocator::promptMessage(2, false).c_str(), "\nPlease insert disc 2.");
}

TEST_F(StarterDataTest, theLanguageFilterReplacesItsWordsInFilteredTablesOnly) {
    Language::load(String("locale"));
    Language::interfaceTexts.insert(String("test_text"), String("damn door"));
    Language::weaponTexts.insert(String("test_text"), String("damn door"));
    Language::setFilter(&Language::badWords);
    EXPECT_STREQ(Language::interfaceTexts.Find(String("test_text")).c_str(), "darn door");
    EXPECT_STREQ(Language::weaponTexts.Find(String("test_text")).c_str(), "damn door");
    EXPECT_STREQ(Language::interfaceTexts.Find(String("sentinel")).c_str(), "!");
    Language::setFilter(nullptr);
}

}  // namespace
