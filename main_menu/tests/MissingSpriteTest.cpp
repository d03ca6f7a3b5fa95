// A sprite file the starter missions show that is missing or damaged is named
// in one warning line: without it a character, item or light loses its box
// and sequences, and the fight goes otherwise. So is an entity template the
// game makes things from while it plays (a blast's flash).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace fs = std::filesystem;

/// A starter mission whose fight sets off a blast within the ticks.
constexpr const char* kBlastMission = "missions/skirmish.mis";
constexpr std::int32_t kBlastTicks = 2000;

class MissingSpriteTest : public testing::Test {
protected:
    MissingSpriteTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fs::copy(QEL_STARTER_DATA, data(), fs::copy_options::recursive);
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data().string().c_str()));
        registerEntityClasses();
        gameData().load();
    }
    ~MissingSpriteTest() override {
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }
    fs::path data() const { return folder_.path() / "core"; }

    /// The warning lines of a short run of the mission that name the text.
    static std::vector<std::string> linesNaming(const char* mission, const std::string& text, std::int32_t ticks = 3) {
        testsupport::WarningCapture warnings;
        {
            const menutest::RunWorld run;
            const HeadlessMissionResult result = runHeadlessMission(String(mission), ticks);
            EXPECT_TRUE(result.loaded) << mission << ": " << result.error.c_str();
        }
        std::vector<std::string> named;
        for (const std::string& line : warnings.lines()) {
            if (line.find(text) != std::string::npos) named.push_back(line);
        }
        return named;
    }

private:
    testsupport::TempDir folder_;
    Dictionary::FileOpener previousOpener_;
};

TEST_F(MissingSpriteTest, aMissingOrDamagedSpriteOfAMissionIsNamedInOneLine) {
    const struct {
        const char* mission;
        const char* sprite;
        bool damaged;
        const char* line;
    } cases[] = {
        {"missions/catalogue.mis", "sprites/items/Rifle.spr", false, "File does not exist: sprites/items/Rifle.spr"},
        {"missions/catalogue.mis", "sprites/critters/Dog.spr", false, "File does not exist: sprites/critters/Dog.spr"},
        {"missions/skirmish.mis", "sprites/misc/light.spr", false, "File does not exist: sprites/misc/light.spr"},
        {"missions/catalogue.mis", "sprites/catalogueTruck.spr", true,
         "File cannot be read: sprites/catalogueTruck.spr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sprite);
        EXPECT_EQ(linesNaming(c.mission, c.sprite), std::vector<std::string>()) << "all there, nothing to say";
        const fs::path file = data() / c.sprite;
        const fs::path aside = data() / "aside.spr";
        fs::rename(file, aside);
        if (c.damaged) std::ofstream(file, std::ios::binary) << "QEL sprite cut short";
        const std::vector<std::string> named = linesNaming(c.mission, c.sprite);
        ASSERT_EQ(named.size(), 1u) << (named.empty() ? std::string("none") : named.front());
        EXPECT_NE(named.front().find(c.line), std::string::npos) << named.front();
        fs::remove(file);
        fs::rename(aside, file);
    }
}

TEST_F(MissingSpriteTest, aMissingOrEmptiedTemplateTheGameMakesThingsFromIsNamedOnce) {
    // The skirmish's fight sets off blasts, each making its flash from the template.
    constexpr const char* kTemplate = "entities/lights/weapons/SmallGrenade.ent";
    const struct {
        const char* name;
        bool emptied;
        const char* line;
    } cases[] = {
        {"missing", false, "File does not exist: entities/lights/weapons/SmallGrenade.ent"},
        {"emptied", true, "Invalid file format: entities/lights/weapons/SmallGrenade.ent"},
    };
    EXPECT_EQ(linesNaming(kBlastMission, kTemplate, kBlastTicks), std::vector<std::string>()) << "all there";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = data() / kTemplate;
        const fs::path aside = data() / "aside.ent";
        fs::rename(file, aside);
        if (c.emptied) std::ofstream(file, std::ios::binary).flush();
        const std::vector<std::string> named = linesNaming(kBlastMission, kTemplate, kBlastTicks);
        ASSERT_EQ(named.size(), 1u) << (named.empty() ? std::string("none") : named.front());
        EXPECT_NE(named.front().find(c.line), std::string::npos) << named.front();
        fs::remove(file);
        fs::rename(aside, file);
    }
}

}  // namespace
