#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WScroller.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "engine/status/Status.h"
#include "sprite/ImportFolder.h"
#include "sprite/WSpriteBox.h"
#include "sprite/tests/SpriteCommandFixture.h"

namespace {

using spritecommands::plain;
using spritecommands::SpriteCommandTest;

/// Keeps the captions and cancels from the given progress report on.
class FolderImportStatus : public Status {
public:
    void setText(const String& text) override { captions.push_back(plain(text)); }
    void setProgress(std::int32_t done, std::int32_t total) override {
        (void)total;
        reports.push_back(done);
    }
    bool isCancelled() override { return cancelFrom >= 0 && static_cast<int>(reports.size()) > cancelFrom; }

    std::vector<std::string> captions;
    std::vector<std::int32_t> reports;
    int cancelFrom = -1;
};

class SpriteImportTest : public SpriteCommandTest {
protected:
    SpriteImportTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        imageFormatManager().addStandardDevices();
    }
    ~SpriteImportTest() override { Dictionary::setFileOpener(std::move(previousOpener_)); }

    /// A 16 x 16 render: one opaque block on a transparent ground.
    static std::string render(int shade) {
        return spritetest::pngOf(spritetest::Picture(16, 16).fill(
            Rect(2, 2, 10, 14), spritetest::Rgba{static_cast<std::uint8_t>(shade), 40, 40, 255}));
    }
    static std::string config(int height) {
        return "bounding_box_size = {Integer3(8, " + std::to_string(height) +
               ", 8)}\nfoot_position = {Point(4, 12)}\nmaterial = glass\n";
    }
    /// A folder of single-frame renders with their configurations.
    void writeSingleFrames(const std::vector<std::string>& names) {
        int shade = 50;
        for (const std::string& name : names) {
            drive.write("renders/" + name + ".cfg", config(shade / 10));
            drive.write("renders/" + name + "_BASE_0_0000.png", render(shade));
            shade += 40;
        }
    }
    /// Answers the overwrite question once it shows (the progress screens run frames before it).
    void answerOverwrite(std::int32_t button) {
        then([this, button] { overwriteStep(button); });
    }
    void overwriteStep(std::int32_t button) {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        if (box == nullptr) {
            loop.script.push_front([this, button] { overwriteStep(button); });
            return;
        }
        boxTitles.push_back(plain(box->titleText()->text()));
        overwriteTexts.push_back(spritecommands::shownText(box->messageText()));
        overwriteSizes.push_back(box->rect());
        box->close(button);
    }

    Dictionary::FileOpener previousOpener_;
    FolderImportStatus status;
    std::vector<std::string> overwriteTexts;
    std::vector<Rect> overwriteSizes;
};

TEST_F(SpriteImportTest, aConfigurationSetsBoxFootAndMaterialOrChangesNothing) {
    const struct {
        const char* name;
        const char* text;
        bool imported;
        const char* warning;
        std::uint8_t box[3];
        Point foot;
        std::uint16_t material;
    } cases[] = {
        {"low bytes",
         "bounding_box_size = {Integer3(300, 20, 30)} foot_position = {Point(3, -4)} material = glass",
         true,
         nullptr,
         {44, 20, 30},
         {3, -4},
         18},
        {"unknown material",
         "bounding_box_size = {Integer3(1, 2, 3)} foot_position \"Point(5, 6)\" material = Glass",
         true,
         nullptr,
         {1, 2, 3},
         {5, 6},
         0},
        {"missing material",
         "bounding_box_size = {Integer3(1, 2, 3)} foot_position = {Point(5, 6)}",
         true,
         "Failed to parse material, using metal_thick",
         {1, 2, 3},
         {5, 6},
         3},
        {"unbraced box",
         "bounding_box_size = Integer3(1, 2, 3) foot_position = {Point(5, 6)}",
         false,
         "Failed to parse bounding box, aborting load",
         {9, 9, 9},
         {7, 7},
         11},
        {"short foot",
         "bounding_box_size = {Integer3(1, 2, 3)} foot_position = {Point(5)} material = rock",
         false,
         "Failed to parse foot position, aborting load",
         {9, 9, 9},
         {7, 7},
         11},
        {"no file", nullptr, false, "Failed to parse bounding box, aborting load", {9, 9, 9}, {7, 7}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sprite().setBoundingBox(9, 9, 9);
        sprite().setFootPosition(Point(7, 7));
        sprite().setMaterial(11);
        sprite().setValue(0);
        editor->modified = false;
        std::filesystem::remove(drive.path() / "sprite.cfg");
        if (c.text != nullptr) drive.write("sprite.cfg", c.text);
        const std::size_t warningsBefore = warnings.count();
        EXPECT_EQ(editor->importConfig(String("/f:/sprite.cfg")), c.imported);
        EXPECT_EQ(sprite().boundingBox()[0], c.box[0]);
        EXPECT_EQ(sprite().boundingBox()[1], c.box[1]);
        EXPECT_EQ(sprite().boundingBox()[2], c.box[2]);
        EXPECT_EQ(sprite().footPosition(), c.foot);
        EXPECT_EQ(sprite().material(), c.material);
        EXPECT_EQ(sprite().value(), c.imported ? 100 : 0);
        EXPECT_EQ(editor->modified, c.imported);
        if (c.imported) {
            EXPECT_EQ(editor->spriteBox()->boundingBox[0], c.box[0]);
        }
        if (c.warning == nullptr) {
            EXPECT_EQ(warnings.count(), warningsBefore);
        } else {
            ASSERT_EQ(warnings.count(), warningsBefore + 1);
            EXPECT_NE(warnings.lines().back().find(c.warning), std::string::npos) << warnings.lines().back();
            EXPECT_NE(warnings.lines().back().find("sprite/wsprite"), std::string::npos);
        }
    }
}

TEST_F(SpriteImportTest, aRenderFolderBecomesOneAnimationAndABrokenOneChangesNothing) {
    for (int d = 0; d < 2; ++d)
        for (int f = 0; f < 3; ++f)
            drive.write("walk/walk_BASE_" + std::to_string(d) + "_000" + std::to_string(f) + ".png", render(60 + f));
    ASSERT_TRUE(editor->importAnimation(String("/f:/walk/walk_BASE_0_0000.png"), false));
    ASSERT_EQ(sprite().getAnimationCount(), 1);
    EXPECT_EQ(sprite().getAnimationFrameCount(0), 3);
    EXPECT_EQ(sprite().getDirectionCount(0), 2);
    EXPECT_EQ(editor->animationList()->items().size(), 1u);
    EXPECT_EQ(editor->animationList()->getSelectedIndex(), 0);
    EXPECT_EQ(editor->rotationScroller()->maximum(), 2 + 10);

    drive.write("broken/walk_cape_0_0000.png", render(60));
    closeErrorBoxes(1);
    EXPECT_FALSE(editor->importAnimation(String("/f:/broken/walk_cape_0_0000.png"), false));
    EXPECT_EQ(shownErrors, std::vector<std::string>{"<Jc>failed load"});
    EXPECT_EQ(sprite().getAnimationCount(), 1);
}

TEST_F(SpriteImportTest, noToAllSkipsTheExistingSpriteAndLaterOnesWithoutAsking) {
    writeSingleFrames({"barrel", "crate", "drum"});
    drive.write("renders/crate.spr", "old crate");
    drive.write("renders/drum.spr", "old drum");
    answerOverwrite(4);
    ASSERT_TRUE(editor->importFolder(String("/f:/renders/barrel.cfg"), status));
    EXPECT_EQ(boxTitles, std::vector<std::string>{"Warning"});
    EXPECT_EQ(overwriteTexts, std::vector<std::string>{"<Jc>crate exists, overwrite?"});
    EXPECT_EQ(overwriteSizes[0].right - overwriteSizes[0].left, 400);
    EXPECT_EQ(overwriteSizes[0].bottom - overwriteSizes[0].top, 100);
    EXPECT_EQ(drive.read("renders/crate.spr"), "old crate");
    EXPECT_EQ(drive.read("renders/drum.spr"), "old drum");
    ASSERT_TRUE(drive.exists("renders/barrel.spr"));
    EXPECT_EQ(status.captions, std::vector<std::string>{"Loading Directory"});
    EXPECT_EQ(status.reports, (std::vector<std::int32_t>{0, 1, 2}));

    // The written sprite: one animation, the "default" sequence and the configuration's values.
    editor->openPath = "/f:/renders/barrel.spr";
    ASSERT_TRUE(editor->openSprite());
    EXPECT_EQ(sprite().getAnimationCount(), 1);
    EXPECT_EQ(plain(sprite().getSequenceName(0)), "default");
    EXPECT_EQ(editor->sprite()->getSequence(0).frames, std::vector<std::int16_t>{0});
    EXPECT_EQ(sprite().boundingBox()[1], 5);
    EXPECT_EQ(sprite().material(), 18);
}

TEST_F(SpriteImportTest, anImportNotSavedLeavesTheEditorAsItWasAndALaterSaveWritesTheOwnSprite) {
    const struct {
        const char* name;
        bool brokenRender;    // the import fails
        bool targetIsFolder;  // the write fails: a folder stands where the sprite goes
        std::int32_t overwriteButton;
        int errorBoxes;
    } cases[] = {
        {"No at the overwrite question", false, false, 3, 0},
        {"failed import", true, false, 0, 2},
        {"failed write", false, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(drive.path() / "renders");
        std::filesystem::remove_all(drive.path() / "mine");
        writeSingleFrames({"crate"});
        if (c.brokenRender) drive.write("renders/crate_BASE_0_0000.png", "not a picture");
        if (c.targetIsFolder) {
            std::filesystem::create_directories(drive.path() / "renders/crate.spr/in");
        } else {
            drive.write("renders/crate.spr", "old crate");
        }
        editor->newSprite();
        drive.write("mine/walk_BASE_0_0000.png", render(90));
        ASSERT_TRUE(editor->importAnimation(String("/f:/mine/walk_BASE_0_0000.png"), true));
        sprite().setBoundingBox(3, 4, 5);
        ASSERT_TRUE(editor->saveSprite(String("/f:/mine/own.spr")));
        sprite().setBoundingBox(6, 7, 8);
        editor->markModified();

        shownErrors.clear();
        boxTitles.clear();
        if (c.overwriteButton != 0) answerOverwrite(c.overwriteButton);
        if (c.errorBoxes > 0) closeErrorBoxes(c.errorBoxes);
        const bool imported = editor->importFolder(String("/f:/renders/crate.cfg"), status);
        EXPECT_EQ(imported, !c.brokenRender && !c.targetIsFolder);
        EXPECT_EQ(static_cast<int>(shownErrors.size()), c.errorBoxes);
        ASSERT_EQ(sprite().getAnimationCount(), 1);
        EXPECT_EQ(plain(sprite().getAnimationName(0)), "walk_BASE_0_0000");
        EXPECT_EQ(sprite().boundingBox()[0], 6);
        EXPECT_EQ(plain(editor->savePath), "/f:/mine/own.spr");
        EXPECT_EQ(plain(editor->fileLabel()->text()), "/f:/mine/own.spr");
        EXPECT_TRUE(editor->modified);

        ASSERT_TRUE(editor->save(false));
        if (!c.targetIsFolder) {
            EXPECT_EQ(drive.read("renders/crate.spr"), "old crate");
        }
        editor->openPath = "/f:/mine/own.spr";
        ASSERT_TRUE(editor->openSprite());
        ASSERT_EQ(sprite().getAnimationCount(), 1);
        EXPECT_EQ(plain(sprite().getAnimationName(0)), "walk_BASE_0_0000");
        EXPECT_EQ(sprite().boundingBox()[0], 6);
    }
}

TEST_F(SpriteImportTest, yesToAllWritesEveryLaterSpriteWithoutAsking) {
    writeSingleFrames({"barrel", "crate", "drum"});
    drive.write("renders/crate.spr", "old crate");
    drive.write("renders/drum.spr", "old drum");
    answerOverwrite(2);
    ASSERT_TRUE(editor->importFolder(String("/f:/renders/crate.cfg"), status));
    EXPECT_EQ(boxTitles.size(), 1u);
    EXPECT_NE(drive.read("renders/crate.spr"), "old crate");
    EXPECT_NE(drive.read("renders/drum.spr"), "old drum");
    // The editor keeps the last sprite it built, named after its file.
    EXPECT_EQ(plain(editor->savePath), "/f:/renders/drum.spr");
    EXPECT_EQ(sprite().boundingBox()[1], 13);
}

TEST_F(SpriteImportTest, aFolderWithoutConfigurationsSavesNothingAndEndsOnTheFirstEntries) {
    addAnimation("walk", 2);
    addSequence("Walk", 0, {0, 1});
    addSequence("Run", 0, {1});
    showLists(0, 1);
    drive.write("renders/lonely_BASE_0_0000.png", render(60));
    ASSERT_TRUE(editor->importFolder(String("/f:/renders/lonely_BASE_0_0000.png"), status));
    EXPECT_EQ(status.captions, std::vector<std::string>{"Loading Directory"});
    EXPECT_EQ(sprite().getSequenceCount(), 2);
    EXPECT_EQ(editor->animationList()->getSelectedIndex(), 0);
    EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 0);
    EXPECT_FALSE(drive.exists("renders/lonely.spr"));

    closeErrorBoxes(1);
    EXPECT_FALSE(editor->importFolder(String("/f:/nowhere/x.cfg"), status));
    EXPECT_EQ(shownErrors, std::vector<std::string>{"<Jc>could not get folder information"});
}

TEST_F(SpriteImportTest, aCancelStopsBeforeTheNextSpriteIsBuilt) {
    writeSingleFrames({"barrel", "crate", "drum"});
    status.cancelFrom = 1;
    EXPECT_FALSE(editor->importFolder(String("/f:/renders/barrel.cfg"), status));
    EXPECT_TRUE(warnings.contains("user cancelled load sprites"));
    EXPECT_TRUE(drive.exists("renders/barrel.spr"));
    EXPECT_FALSE(drive.exists("renders/crate.spr"));
    // The sprite saved before the cancel stays in the editor, named after its file.
    EXPECT_EQ(sprite().getAnimationCount(), 1);
    EXPECT_EQ(plain(editor->savePath), "/f:/renders/barrel.spr");
    EXPECT_FALSE(editor->modified);
}

TEST_F(SpriteImportTest, aCancelIsReportedAtTheCallersSourceAndLine) {
    writeSingleFrames({"barrel", "crate"});
    status.cancelFrom = 0;
    int imported = 0;
    EXPECT_FALSE(importfolder::importEach(
        editor, String("/f:/renders/barrel.cfg"), status, "caller/import", 4321, "load things", nullptr,
        [&](const String&, const String&, std::int32_t, std::int32_t) { return ++imported > 0; }));
    EXPECT_EQ(imported, 0);
    EXPECT_TRUE(warnings.contains("caller/import(4321): warning: user cancelled load things"));
}

TEST_F(SpriteImportTest, aMissingRenderOrABadConfigurationStopsTheConversion) {
    writeSingleFrames({"barrel", "crate"});
    std::filesystem::remove(drive.path() / "renders/crate_BASE_0_0000.png");
    closeErrorBoxes(2);
    EXPECT_FALSE(editor->importFolder(String("/f:/renders/barrel.cfg"), status));
    EXPECT_EQ(shownErrors, (std::vector<std::string>{"<Jc>failed load", "<Jc>error loading a file"}));
    EXPECT_TRUE(drive.exists("renders/barrel.spr"));

    shownErrors.clear();
    drive.write("renders/crate_BASE_0_0000.png", render(70));
    drive.write("renders/barrel.cfg", "bounding_box_size = {Integer3(1, 2)}");
    closeErrorBoxes(1);
    EXPECT_FALSE(editor->importFolder(String("/f:/renders/barrel.cfg"), status));
    EXPECT_EQ(shownErrors, std::vector<std::string>{"<Jc>error loading a config"});
}

TEST_F(SpriteImportTest, theStarterRendersImportAsTheirAnimationConfigurationAndSprites) {
    std::filesystem::copy(std::filesystem::path(QEL_STARTER_DATA) / "renders", drive.path() / "renders",
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(editor->importAnimation(String("/f:/renders/sprites/walk/walk_BASE_0_0000.png"), false));
    EXPECT_EQ(plain(sprite().getAnimationName(0)), "walk");
    EXPECT_EQ(sprite().getAnimationFrameCount(0), 4);
    EXPECT_EQ(sprite().getDirectionCount(0), 8);
    ASSERT_TRUE(editor->importConfig(String("/f:/renders/sprites/walk/walk.cfg")));
    EXPECT_EQ(sprite().boundingBox()[1], 46);
    EXPECT_EQ(sprite().material(), 16);

    ASSERT_TRUE(editor->importFolder(String("/f:/renders/sprites/props/barrel.cfg"), status));
    EXPECT_TRUE(drive.exists("renders/sprites/props/barrel.spr"));
    EXPECT_TRUE(drive.exists("renders/sprites/props/crate.spr"));
    EXPECT_EQ(sprite().material(), 6);
}

}  // namespace
