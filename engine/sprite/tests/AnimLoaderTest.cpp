/*
 * Runs AnimLoader on small PNG pictures that each test writes into a fresh folder, then checks the
 * animation it builds and the warnings it gives. The fixture points the global file manager at
 * that folder and registers the image formats, so names such as "anim/x.png" resolve there. A
 * recording status object follows the loader's progress and can cancel it. The last test passes an
 * import through Sprite's write and readWithImages to show that the file format keeps it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/sprite/AnimLoader.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "engine/status/Status.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

using namespace spritetest;

namespace {

const Rgba kRed{200, 10, 10, 255};
const Rgba kGreen{10, 200, 10, 255};
const Rgba kBlue{10, 10, 200, 255};

/// Records the titles shown and cancels after a number of progress reports.
class RecordingStatus : public Status {
public:
    void setText(const String& title) override { titles.push_back(text(title)); }
    void setProgress(std::int32_t done, std::int32_t total) override {
        ++reports;
        lastDone = done;
        lastTotal = total;
    }
    // With cancelAfter at 3 this is false after two reports and true from the third on. The
    // default of -1 turns cancelling off.
    bool isCancelled() override { return cancelAfter >= 0 && reports >= cancelAfter; }

    std::vector<std::string> titles;
    int reports = 0;
    int cancelAfter = -1;
    std::int32_t lastDone = 0;
    std::int32_t lastTotal = 0;
};

/// A search path over a fresh folder and the standard image formats.
class AnimLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The managers are global and outlive the fixture, so anything an earlier test left in
        // them is dropped before they are set up.
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(folder.path().string().c_str()));
        imageFormatManager().resetForTests();
        imageFormatManager().addStandardDevices();
    }
    // Runs before the members are destroyed, so the file manager is reset while the folder still
    // exists.
    void TearDown() override {
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    // Pictures go into "anim", the folder that load() names by default.
    void put(const std::string& name, const Picture& picture, bool withAlpha = true) {
        folder.write("anim/" + name, pngOf(picture, withAlpha));
    }
    /// A 32 x 32 picture with one opaque rectangle.
    static Picture block(const Rect& r, Rgba colour) { return Picture(32, 32).fill(r, colour); }

    // No test writes "anim/x.png": unless single is set, just the folder part of the path has to
    // exist.
    bool load(bool single = false, const char* path = "anim/x.png") {
        return loader.load(String(path), status, single);
    }

    testsupport::TempDir folder;
    RecordingStatus status;
    AnimLoader loader;
};

// A valid name has four pieces split by underscores: animation, part, rotation and frame.
// "walk_base_0" has three and "walk_base_0_0000_x" five, and both get the same warning. Rotations
// run from 0 to 255, so -1 and 256 are the nearest values outside.
TEST_F(AnimLoaderTest, namesOutsideTheStandardFailTheLoad) {
    const struct {
        const char* file;
        const char* warning;
    } cases[] = {
        {"walk_base_0.png", "too many substrings, animation png does not comply with naming standard"},
        {"walk_base_0_0000_x.png", "too many substrings, animation png does not comply with naming standard"},
        {"walk_base_x_0000.png", "could not extract rotation, animation png does not comply with naming standard"},
        {"walk_base__0000.png", "could not extract rotation, animation png does not comply with naming standard"},
        {"walk_base_0_x.png", "could not extract frame, animation png does not comply with naming standard"},
        {"walk_cape_0_0000.png", "Invalid segment name cape"},
        {"walk_base_-1_0000.png", "rotation -1 out of range"},
        {"walk_base_256_0000.png", "rotation 256 out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this the bad files of earlier cases would still be in the folder and could fail
        // the load in place of this one.
        std::filesystem::remove_all(folder.path() / "anim");
        put(c.file, block(Rect(1, 1, 5, 5), kRed));
        testsupport::WarningCapture warnings;
        EXPECT_FALSE(load());
        EXPECT_TRUE(warnings.contains(c.warning));
        EXPECT_TRUE(warnings.contains("error loading segment"));
        EXPECT_TRUE(warnings.contains("sprite/anim_loader"));
        // None of these loads succeeds, so the loader has no earlier animation to show either.
        EXPECT_EQ(loader.animation(), nullptr);
    }
}

TEST_F(AnimLoaderTest, aColourPngWithoutAlphaCannotBeOpened) {
    // Name and picture match those of loads that succeed; the lacking alpha channel is the one
    // difference.
    put("walk_base_0_0000.png", block(Rect(1, 1, 5, 5), kRed), false);
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(load());
    EXPECT_TRUE(warnings.contains("could not open file anim/walk_base_0_0000.png"));
}

TEST_F(AnimLoaderTest, directionsAndFramesComeFromNamesAndRuns) {
    put("walk_base_0_0000.png", block(Rect(1, 1, 5, 5), kRed));
    put("walk_base_0_0001.png", block(Rect(2, 2, 6, 6), kGreen));
    put("walk_base_1_0000.png", block(Rect(3, 3, 7, 7), kBlue));
    testsupport::WarningCapture warnings;
    ASSERT_TRUE(load());
    EXPECT_EQ(warnings.count(), 0u) << (warnings.count() ? warnings.lines()[0] : "");
    EXPECT_EQ(loader.directionCount(), 2);
    EXPECT_EQ(loader.frameCount(), 2);
    ASSERT_EQ(loader.grid().size(), 2u);
    // Two rotations with up to two frames make four slots. Three have a base picture and are not
    // 0; the fourth has no file and stays all zeros.
    EXPECT_NE(loader.grid()[0][0][0], 0);
    EXPECT_NE(loader.grid()[1][0][0], 0);
    EXPECT_NE(loader.grid()[0][1][0], 0);
    EXPECT_EQ(loader.grid()[1][1], (AnimLoader::GridCell{0, 0, 0, 0}));

    const Ref<SpriteAnimation>& animation = loader.animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(text(animation->name()), "walk");
    EXPECT_EQ(animation->frameCount(), 2);
    EXPECT_EQ(animation->directionCount(), 2);
    EXPECT_EQ(animation->cell(0, 0)->extents, Rect(1, 1, 5, 5));
    // cell() takes the frame first and the direction second, the reverse of the file name:
    // "walk_base_0_0001" is cell(1, 0).
    EXPECT_EQ(animation->cell(1, 0)->extents, Rect(2, 2, 6, 6));
    EXPECT_EQ(animation->cell(0, 1)->extents, Rect(3, 3, 7, 7));
    // The slot without a file still gets a cell, which keeps the table rectangular; its extents
    // are empty and it has no image.
    EXPECT_EQ(animation->cell(1, 1)->extents, Rect());
    EXPECT_EQ(animation->cell(1, 1)->parts[0].image, nullptr);

    // The images keep their colours: few colours fit the palette exactly.
    ImageZAR* second = animation->cell(1, 0)->parts[0].image.get();
    ASSERT_NE(second, nullptr);
    // Right and bottom edges are exclusive, so 2 to 6 gives 4 pixels. Pixel positions count from
    // the corner of the cropped image, not of the picture.
    EXPECT_EQ(second->size(), Point(4, 4));
    EXPECT_EQ(second->palette(), animation->paletteRef(0).get());
    EXPECT_EQ(second->getPixel(Point(0, 0)), Color(10, 200, 10, 255));
    // Part 1 has no pictures here, so its palette stays empty.
    EXPECT_EQ(animation->palette(1).size(), 0u);
}

TEST_F(AnimLoaderTest, theFirstImageForASlotWinsAndNamesTheAnimation) {
    put("a_base_0_0000.png", block(Rect(1, 1, 5, 5), kRed));
    put("a_base_1_0000.png", block(Rect(1, 1, 5, 5), kGreen));
    put("b_base_0_0000.png", block(Rect(0, 0, 9, 9), kBlue));
    ASSERT_TRUE(load());
    const Ref<SpriteAnimation>& animation = loader.animation();
    EXPECT_EQ(text(animation->name()), "a");
    EXPECT_EQ(animation->frameCount(), 1);
    EXPECT_EQ(animation->cell(0, 0)->extents, Rect(1, 1, 5, 5));
    EXPECT_EQ(animation->cell(0, 0)->parts[0].image->getPixel(Point(1, 1)), Color(10, 10, 200, 255));
}

TEST_F(AnimLoaderTest, aCroppedPartSetsTheExtentsAndAZeroOffset) {
    // The second rectangle has alpha 25 and lies outside the expected extents: pixels that faint
    // do not count as content when cropping.
    put("walk_base_0_0000.png", Picture(64, 80).fill(Rect(10, 20, 40, 60), kRed).fill(Rect(0, 0, 3, 3), {1, 2, 3, 25}));
    ASSERT_TRUE(load());
    const SpriteCell& cell = *loader.animation()->cell(0, 0);
    EXPECT_EQ(cell.extents, Rect(10, 20, 40, 60));
    EXPECT_EQ(cell.parts[0].offset, Point(0, 0));
    // The size follows from the extents: 40 - 10 = 30 wide and 60 - 20 = 40 high.
    EXPECT_EQ(cell.parts[0].image->size(), Point(30, 40));
}

TEST_F(AnimLoaderTest, overlayPartsShareTheBaseAlphaAndSitInTheUnitedExtents) {
    put("walk_base_0_0000.png", block(Rect(10, 20, 30, 30), kRed));
    put("walk_skin_0_0000.png", block(Rect(12, 22, 16, 26), kGreen));
    put("walk_tcol_0_0000.png", Picture(32, 32).fill(Rect(4, 4, 8, 8), kBlue));
    ASSERT_TRUE(load());
    const SpriteCell& cell = *loader.animation()->cell(0, 0);
    // The team colour lies where the base is transparent: it loses its pixels.
    EXPECT_EQ(cell.parts[3].image, nullptr);
    // The lost team colour at 4, 4 does not widen the extents, so they are those of the base
    // alone.
    EXPECT_EQ(cell.extents, Rect(10, 20, 30, 30));
    ASSERT_NE(cell.parts[1].image, nullptr);
    EXPECT_EQ(cell.parts[0].offset, Point(0, 0));
    // Offsets count from the top left of the extents: the skin starts at 12, 22 and the extents at
    // 10, 20.
    EXPECT_EQ(cell.parts[1].offset, Point(2, 2));
    EXPECT_EQ(cell.parts[1].image->size(), Point(4, 4));
    // The skin covers the base there.
    EXPECT_EQ(cell.parts[0].image->getPixel(Point(3, 3)).a, 0);
    EXPECT_EQ(cell.parts[0].image->getPixel(Point(0, 0)).a, 255);
    EXPECT_EQ(loader.animation()->palette(1).colors()[0], Color(10, 200, 10, 255));
}

TEST_F(AnimLoaderTest, overlayImagesOfAnotherSizeFailTheLoad) {
    put("walk_base_0_0000.png", block(Rect(1, 1, 9, 9), kRed));
    // The skin's rectangle would fit within the base, so the picture size alone, 16 x 16 against
    // 32 x 32, fails the load.
    put("walk_skin_0_0000.png", Picture(16, 16).fill(Rect(2, 2, 4, 4), kGreen));
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(load());
    EXPECT_TRUE(warnings.contains("differ in size"));
}

TEST_F(AnimLoaderTest, extensionsInCapitalsAreLoadedAndOtherFilesIgnored) {
    put("walk_base_0_0000.PNG", block(Rect(1, 1, 5, 5), kRed));
    folder.write("anim/readme.txt", "not an image");
    // A folder whose name ends in ".png" must be passed over; taken for an image, it would fail
    // the load.
    std::filesystem::create_directories(folder.path() / "anim" / "sub.png");
    ASSERT_TRUE(load());
    EXPECT_EQ(loader.animation()->frameCount(), 1);
    EXPECT_NE(loader.animation()->cell(0, 0)->parts[0].image, nullptr);
}

// With single set, the path is the image itself and the naming standard does not apply: the file
// name without its extension becomes the animation's name.
TEST_F(AnimLoaderTest, aSingleImageIsOneFrameInOneDirection) {
    put("Explosion.png", block(Rect(4, 5, 6, 9), kRed));
    ASSERT_TRUE(load(true, "anim/Explosion.png"));
    const Ref<SpriteAnimation>& animation = loader.animation();
    EXPECT_EQ(text(animation->name()), "Explosion");
    EXPECT_EQ(animation->frameCount(), 1);
    EXPECT_EQ(animation->directionCount(), 1);
    EXPECT_EQ(animation->cell(0, 0)->extents, Rect(4, 5, 6, 9));
}

TEST_F(AnimLoaderTest, stepsShowTheirTitlesAndStopWhenCancelled) {
    put("walk_base_0_0000.png", block(Rect(1, 1, 5, 5), kRed));
    put("walk_base_0_0001.png", block(Rect(1, 1, 5, 5), kGreen));
    ASSERT_TRUE(load());
    EXPECT_EQ(status.titles,
              (std::vector<std::string>{"Loading images", "Extracting Alpha Channels", "Processing Overlays",
                                        "Cropping Images", "Calculating Palettes", "Palettizing and Dithering",
                                        "Generating ZAR's", "Generating ZAR's"}));
    EXPECT_EQ(status.lastDone, status.lastTotal);

    // The values stop the load at different depths. Equal counts show that no progress is reported
    // once cancelling is asked for. A full load of the two pictures has to make at least 12
    // reports, or the last case would not be cancelled.
    for (int cancelAfter : {1, 3, 6, 12}) {
        RecordingStatus cancelling;
        cancelling.cancelAfter = cancelAfter;
        EXPECT_FALSE(loader.load(String("anim/x.png"), cancelling, false)) << cancelAfter;
        EXPECT_EQ(cancelling.reports, cancelAfter);
    }
}

// The failed load leaves no name behind, so "walk" is the first one taken. The same loader then
// keeps it, though the folder holds nothing but a "run" picture by the last load.
TEST_F(AnimLoaderTest, aMissingFolderFailsAndALaterLoadKeepsTheFirstName) {
    EXPECT_FALSE(load(false, "nowhere/x.png"));
    put("walk_base_0_0000.png", block(Rect(1, 1, 5, 5), kRed));
    ASSERT_TRUE(load());
    std::filesystem::remove_all(folder.path() / "anim");
    put("run_base_0_0000.png", block(Rect(1, 1, 5, 5), kRed));
    ASSERT_TRUE(load());
    EXPECT_EQ(text(loader.animation()->name()), "walk");
}

TEST_F(AnimLoaderTest, anImportedAnimationSurvivesTheSpriteFile) {
    // The pictures cover the harder cases: a half transparent patch, hair in one frame only, and a
    // second direction with one frame, which leaves cell(1, 1) without an image.
    put("walk_base_0_0000.png", block(Rect(1, 1, 9, 7), kRed).fill(Rect(2, 2, 4, 4), {10, 200, 10, 128}));
    put("walk_base_0_0001.png", block(Rect(3, 1, 9, 7), kGreen));
    put("walk_hair_0_0001.png", block(Rect(4, 2, 6, 5), kBlue));
    put("walk_base_1_0000.png", block(Rect(5, 5, 9, 9), kBlue));
    ASSERT_TRUE(load());
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->addAnimation(loader.animation().get());
    const std::string bytes = bytesOf([&](BOStream& out) { sprite->write(out); });
    ByteStream s(bytes);
    Ref<Sprite> back = makeRef<Sprite>();
    // read() alone would restore the frame tables without their images, and the comparison needs
    // both.
    back->readWithImages(s.in);
    ASSERT_FALSE(s.in.failed());
    std::string why;
    EXPECT_TRUE(sameAnimation(*back->getAnimation(0), *loader.animation(), &why)) << why;
}

}  // namespace
