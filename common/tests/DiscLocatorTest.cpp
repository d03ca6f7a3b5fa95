/*
 * Checks how DiscLocator reads its configuration, maps missions to discs, and mounts a disc or
 * asks for it. The fixture gives each test an empty data folder as the current folder and a
 * temporary drive D; install writes the configuration and loads it, and insertDisc puts a disc on
 * the drive. Whether the right disc is mounted is judged by reading disc.txt through the file
 * manager, since every disc has that file with its own number in it. DiscLocator, Language and the
 * file manager are process-wide, so they are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/DiscLocator.h"
#include "common/Language.h"
#include "common/tests/StringText.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"

namespace {

using commontest::str;

/// Answers each prompt from a script and records what it was shown.
class FakePrompt : public DiscPrompt {
public:
    // What one prompt was given, kept so that tests can check the calls after requireDisc has
    // returned.
    struct Shown {
        WWindow* parent;
        std::int32_t disc;
        std::string message;
    };

    std::vector<Shown> shown;
    /// Answers in order; after the last, Cancel.
    std::vector<std::int32_t> answers;
    /// Runs before the answer of the prompt with that index (the user acting).
    std::function<void(std::size_t)> beforeAnswer;

    std::int32_t ask(WWindow* parent, std::int32_t disc, const String& message) override {
        const std::size_t index = shown.size();
        // Recorded before beforeAnswer runs, so the callback already sees this prompt in the list.
        // The index is the number of prompts before it: 0 for the first.
        shown.push_back({parent, disc, str(message)});
        if (beforeAnswer) beforeAnswer(index);
        return index < answers.size() ? answers[index] : kCancel;
    }
};

/// The data tree is a fresh current folder searched by the file manager; the
/// discs appear on drive D.
class DiscLocatorTest : public testing::Test {
protected:
    DiscLocatorTest()
        : current_(data.path()), previousOpener_(Dictionary::setFileOpener([](const String& path, std::int32_t mode) {
              return fileManager().open(path, mode);
          })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String());
        DiscLocator::resetForTests();
        Language::resetForTests();
        // Follows the reset, in the same order as the tests that reset again in a loop and then
        // install the prompt anew.
        DiscLocator::setPrompt(&prompt);
    }
    ~DiscLocatorTest() override {
        DiscLocator::resetForTests();
        Language::resetForTests();
        fileManager().resetForTests();
        // The opener installed by the constructor is global too, so the former one is handed back.
        Dictionary::setFileOpener(previousOpener_);
    }

    /// cd.cfg naming drive D and the install type, and the mission table.
    void install(const std::string& installType, const std::string& table) {
        data.write("cd.cfg", "cdPath = \"/d:/\"\ninstallType = \"" + installType + "\"\n");
        data.write("campaigns/mission_to_cd.txt", table);
        // Loads last, because both files have to be in place when they are read.
        DiscLocator::load();
    }
    /// Disc n in its drive: the marker and one data file.
    void insertDisc(int n) {
        const std::string name = "cd" + std::to_string(n);
        // The empty cdN.vol is the marker that identifies the disc; the data file sits in the core
        // folder, which is what gets mounted.
        discs.write(name + "/" + name + ".vol", "");
        discs.write(name + "/core/disc.txt", "disc " + std::to_string(n));
    }
    void removeMarker(int n) {
        const std::string name = "cd" + std::to_string(n);
        std::filesystem::remove(discs.path() / name / (name + ".vol"));
    }
    /// The first line of disc.txt as the file search finds it, or "" when it does not.
    static std::string discFile() {
        Ref<File> file = fileManager().openRef("disc.txt", 1);
        if (!file) return "";
        char buffer[32] = {};
        const std::int32_t n = file->read(buffer, sizeof buffer - 1);
        // A failed or empty read gives "", the same answer as a missing file.
        return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }

    testsupport::TempDir data;
    testsupport::TempDrive discs{'D'};
    FakePrompt prompt;

private:
    // Declared after data, so it is built from a folder that already exists and is destroyed
    // before that folder object.
    testsupport::CurrentFolderScope current_;
    Dictionary::FileOpener previousOpener_;
};

TEST_F(DiscLocatorTest, loadReadsTheConfigurationAndFallsBackToAFullInstallation) {
    struct Case {
        const char* config;  ///< null: no cd.cfg
        const char* cdPath;
        const char* installType;
    };
    // The install type counts only together with a cd path: "large" with an empty path still gives
    // "full". The spelling is kept as written, so "Small" stays "Small".
    const Case cases[] = {
        {nullptr, "", "full"},
        {"cdPath = \"/d:/\"\n", "/d:/", "full"},
        {"installType = small\n", "", "full"},
        {"cdPath = \"\"\ninstallType = large\n", "", "full"},
        {"cdPath = \"/d:/\"\ninstallType = medium\n", "/d:/", "medium"},
        {"cdPath = \"/e:/game\"\ninstallType = Small\n", "/e:/game", "Small"},
    };
    for (const Case& c : cases) {
        // Removes the file of the previous case, so that the null case really runs without one.
        std::filesystem::remove(data.path() / "cd.cfg");
        if (c.config != nullptr) data.write("cd.cfg", c.config);
        EXPECT_TRUE(DiscLocator::load());
        EXPECT_EQ(str(DiscLocator::cdPath()), c.cdPath) << (c.config ? c.config : "no file");
        EXPECT_EQ(str(DiscLocator::installType()), c.installType) << (c.config ? c.config : "no file");
    }
    // No case writes the mission table, and load still succeeds with an empty one.
    EXPECT_TRUE(DiscLocator::missionToDisc().empty());
}

TEST_F(DiscLocatorTest, discOfMissionReadsNumbersAndOneLevelOfAliases) {
    // "mission.mis" leads to b and from there to 2, which is the one alias step allowed.
    // "twice.mis" leads to c, whose value is the name d and not a number, so the result is 0
    // although d is 3.
    install("small",
            "\"mission.mis\" = b\n"
            "b = 2\n"
            "\"suffix.mis\" = 2x\n"
            "\"upper.mis\" = B\n"
            "\"twice.mis\" = c\n"
            "c = d\n"
            "d = 3\n"
            "\"huge.mis\" = 99999999999\n"
            "\"signed.mis\" = \"-2\"\n"
            "\"zero.mis\" = 0\n"
            "\"max.mis\" = 2147483647\n");
    struct Case {
        const char* mission;
        std::int32_t disc;
    };
    const Case cases[] = {
        {"mission.mis", 2},  {"MISSION.Mis", 2},  // names are looked up in lower case
        {"suffix.mis", 2},   {"upper.mis", 2},    // and so are aliases
        {"twice.mis", 0},                         // an alias of an alias is not followed
        {"unlisted.mis", 0}, {"", 0},
        {"huge.mis", 0},     {"signed.mis", 0},
        {"zero.mis", 0},     {"max.mis", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(DiscLocator::discOfMission(c.mission), c.disc) << c.mission;
}

TEST_F(DiscLocatorTest, mountDiscNeedsTheMarkerAndMountsTheDataFolder) {
    install("small", "");
    insertDisc(2);
    // Only the marker goes; the core folder stays, which shows that the data alone is not enough
    // to mount.
    std::filesystem::remove(discs.path() / "cd2" / "cd2.vol");
    EXPECT_FALSE(DiscLocator::mountDisc(2));
    EXPECT_EQ(DiscLocator::currentDisc(), -1);
    EXPECT_EQ(discFile(), "");

    insertDisc(2);
    EXPECT_TRUE(DiscLocator::mountDisc(2));
    EXPECT_EQ(DiscLocator::currentDisc(), 2);
    EXPECT_EQ(discFile(), "disc 2");
}

TEST_F(DiscLocatorTest, mountingTheMountedDiscLeavesTheSearchAloneWhileItsMarkerIsThere) {
    install("small", "");
    insertDisc(2);
    ASSERT_TRUE(DiscLocator::mountDisc(2));
    // The device pointers are compared later, so a second mount that replaced the device would be
    // noticed even if it found the same files.
    const std::vector<FileDevice*> mounted = fileManager().mountedDevices();

    EXPECT_TRUE(DiscLocator::mountDisc(2));
    EXPECT_EQ(fileManager().mountedDevices(), mounted);

    // Being mounted already does not excuse the disc from the marker check.
    removeMarker(2);
    EXPECT_FALSE(DiscLocator::mountDisc(2));
}

TEST_F(DiscLocatorTest, mountingAnotherDiscReplacesTheMountedOne) {
    install("small", "");
    insertDisc(1);
    insertDisc(2);
    ASSERT_TRUE(DiscLocator::mountDisc(1));
    ASSERT_TRUE(DiscLocator::mountDisc(2));
    EXPECT_EQ(DiscLocator::currentDisc(), 2);
    // Both discs hold a disc.txt, so reading "disc 2" shows that the first disc no longer answers
    // the search.
    EXPECT_EQ(discFile(), "disc 2");

    DiscLocator::reset();
    EXPECT_EQ(DiscLocator::currentDisc(), -1);
}

TEST_F(DiscLocatorTest, aRelativeCdPathIsFoundAndMountedThroughTheSearchFolders) {
    // The configuration, the mission table and the discs all lie below this search folder and not
    // directly in the current one.
    fileManager().setSearchPath(String("gamedata"));
    data.write("gamedata/cd.cfg", "cdPath = discs\ninstallType = large\n");
    data.write("gamedata/campaigns/mission_to_cd.txt", "m1.mis 1\n");
    data.write("gamedata/discs/cd1/cd1.vol", "");
    data.write("gamedata/discs/cd1/core/disc.txt", "disc 1");
    // The same relative folder below the process's folder, without a marker.
    data.write("discs/cd1/core/disc.txt", "wrong disc");
    DiscLocator::load();
    ASSERT_STREQ(DiscLocator::cdPath().c_str(), "discs");

    // The last argument forbids prompting, so true can only mean that the disc was found straight
    // away.
    EXPECT_TRUE(DiscLocator::requireDisc(nullptr, String("m1.mis"), true));
    EXPECT_EQ(DiscLocator::currentDisc(), 1);
    EXPECT_EQ(discFile(), "disc 1");
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(DiscLocatorTest, aMarkerOnlyBelowTheProcessFolderIsNotADiscOfTheSearch) {
    fileManager().setSearchPath(String("gamedata"));
    data.write("gamedata/cd.cfg", "cdPath = discs\ninstallType = large\n");
    // The counterpart of the test above: this marker is reachable from the current folder but not
    // through "gamedata".
    data.write("discs/cd1/cd1.vol", "");
    data.write("discs/cd1/core/disc.txt", "disc 1");
    DiscLocator::load();
    EXPECT_FALSE(DiscLocator::mountDisc(1));
    EXPECT_EQ(DiscLocator::currentDisc(), -1);
    EXPECT_TRUE(fileManager().mountedDevices().empty());
}

TEST_F(DiscLocatorTest, anInstallTypeOtherThanSmallMediumOrLargeNeverMounts) {
    // The comparison is exact: different capitals or a trailing space make it another type, which
    // needs no disc, so requireDisc succeeds without mounting.
    for (const char* type : {"full", "Small", "LARGE", "", "medium "}) {
        DiscLocator::resetForTests();
        DiscLocator::setPrompt(&prompt);
        install(type, "\"mission.mis\" = 2\n");
        // The disc is present on purpose; nothing but the install type can keep it from being
        // mounted.
        insertDisc(2);
        EXPECT_TRUE(DiscLocator::requireDisc(nullptr, "mission.mis", false)) << type;
        EXPECT_EQ(DiscLocator::currentDisc(), -1) << type;
        EXPECT_TRUE(fileManager().mountedDevices().empty()) << type;
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(DiscLocatorTest, requireDiscMountsTheMissionsDiscWithoutAsking) {
    for (const char* type : {"small", "medium", "large"}) {
        // Clears the disc mounted in the round before, so each type has to mount it by itself. The
        // prompt is installed again afterwards.
        DiscLocator::resetForTests();
        DiscLocator::setPrompt(&prompt);
        install(type, "\"mission.mis\" = 3\n");
        insertDisc(3);
        EXPECT_TRUE(DiscLocator::requireDisc(nullptr, "mission.mis", false)) << type;
        EXPECT_EQ(DiscLocator::currentDisc(), 3) << type;
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(DiscLocatorTest, requireDiscNeedsNoDiscForAnUnlistedMission) {
    install("small", "\"mission.mis\" = 3\n");
    // No disc is on the drive, so success here means that none was looked for.
    EXPECT_TRUE(DiscLocator::requireDisc(nullptr, "other.mis", false));
    EXPECT_EQ(DiscLocator::currentDisc(), -1);
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(DiscLocatorTest, requireDiscWithoutPromptingFailsAtOnce) {
    install("small", "\"mission.mis\" = 3\n");
    // The same missing disc would lead to a prompt if the last argument were false.
    EXPECT_FALSE(DiscLocator::requireDisc(nullptr, "mission.mis", true));
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(DiscLocatorTest, requireDiscWithoutAPromptInstalledFails) {
    install("small", "\"mission.mis\" = 3\n");
    // With nobody to ask, a missing disc is a plain failure even though prompting is allowed.
    DiscLocator::setPrompt(nullptr);
    EXPECT_FALSE(DiscLocator::requireDisc(nullptr, "mission.mis", false));
}

TEST_F(DiscLocatorTest, cancellingThePromptFails) {
    install("small", "\"mission.mis\" = 3\n");
    prompt.answers = {DiscPrompt::kCancel};
    EXPECT_FALSE(DiscLocator::requireDisc(nullptr, "mission.mis", false));
    // Exactly one prompt: after a cancel the question is not repeated.
    EXPECT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(DiscLocator::currentDisc(), -1);
}

TEST_F(DiscLocatorTest, thePromptRepeatsWithTheIncorrectDiscLineUntilTheDiscIsFound) {
    Language::interfaceTexts.insert("incorrectCD", "Wrong disc.");
    Language::interfaceTexts.insert("insertCD", "Please insert");
    // Disc 2 has a title as well, so a message built with the wrong number would show.
    Language::interfaceTexts.insert("titleCD2", "Disc Two.");
    Language::interfaceTexts.insert("titleCD3", "Disc Three.");
    install("medium", "\"mission.mis\" = m3\nm3 = 3\n");
    // One answer more than needed. Only two prompts may appear, because the loop ends as soon as
    // the disc is found.
    prompt.answers = {DiscPrompt::kOk, DiscPrompt::kOk, DiscPrompt::kOk};
    // The user inserts the disc while the second prompt is up.
    prompt.beforeAnswer = [this](std::size_t index) {
        // Index 1 is the second prompt, so the first OK still meets an empty drive and causes the
        // line about the wrong disc.
        if (index == 1) insertDisc(3);
    };
    auto* parent = reinterpret_cast<WWindow*>(&prompt);  // only passed through

    EXPECT_TRUE(DiscLocator::requireDisc(parent, "Mission.mis", false));

    // An assertion, since both elements are accessed right after it.
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].message, "\nPlease insert Disc Three.");
    EXPECT_EQ(prompt.shown[1].message, "<Cr>Wrong disc.<C->\n\nPlease insert Disc Three.");
    for (const auto& shown : prompt.shown) {
        EXPECT_EQ(shown.parent, parent);
        EXPECT_EQ(shown.disc, 3);
    }
    EXPECT_EQ(DiscLocator::currentDisc(), 3);
    EXPECT_EQ(discFile(), "disc 3");
}

TEST_F(DiscLocatorTest, thePromptMessageWithoutTextsKeepsItsLayout) {
    // Missing texts count as empty, so only the fixed parts remain: the line breaks, the space
    // between text and title and, after a wrong disc, the colour tags.
    EXPECT_EQ(str(DiscLocator::promptMessage(2, false)), "\n ");
    EXPECT_EQ(str(DiscLocator::promptMessage(2, true)), "<Cr><C->\n\n ");
}

TEST(DiscPromptTest, picturePathNamesTheNextWaitPicture) {
    EXPECT_EQ(str(DiscPrompt::picturePath(1)), "gui/wait/wait2.jpg");
    EXPECT_EQ(str(DiscPrompt::picturePath(3)), "gui/wait/wait4.jpg");
    // The picture number is the disc plus one, which for the largest 32-bit disc number must be
    // computed in a wider type.
    EXPECT_EQ(str(DiscPrompt::picturePath(2147483647)), "gui/wait/wait2147483648.jpg");
}

TEST(DiscPromptTest, centringRoundsTowardsZero) {
    struct Case {
        std::int32_t parent, own, expected;
    };
    // Half the difference, truncated: 1025 - 800 = 225 gives 112, and 600 - 603 = -3 gives -1,
    // where rounding down would give -2.
    const Case cases[] = {{800, 800, 0}, {1024, 800, 112}, {1025, 800, 112}, {799, 800, 0}, {600, 603, -1}};
    for (const Case& c : cases) EXPECT_EQ(DiscPrompt::centred(c.parent, c.own), c.expected) << c.parent << " " << c.own;
}

}  // namespace
