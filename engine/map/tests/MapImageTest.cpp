// Whole-map images: the picture of every tile written as a numbered JPEG
// beside a path, and the thumbnail of the area ending at the view's centre.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/image/Image32.h"
#include "engine/map/MapManager.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/map/tests/RecordingRender.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Notes, when a pass begins, what the map and the render look like, and
/// keeps a copy of the target's pixels when it ends.
class ProbingRender : public RecordingRender {
public:
    // The values are taken before the base class acts, so they show what the map had set up for
    // the pass. A later pass overwrites them.
    void beginTarget() override {
        readyWhileDrawing = map()->isReady();
        viewWhileDrawing = view();
        originWhileDrawing = map()->projection().origin();
        centredWhileDrawing = isCentredView();
        centreWhileDrawing = viewCentre();
        RecordingRender::beginTarget();
    }
    // The base class runs first, then the finished image is copied, since the tests look at the
    // pixels after the map has let go of the target. Without a target image the copy of an earlier
    // pass stays.
    void endTarget() override {
        RecordingRender::endTarget();
        Image* image = target() != nullptr ? target()->target() : nullptr;
        if (image == nullptr) return;
        ImageLock lock(*image);
        size = Point(image->width(), image->height());
        pixels.clear();
        for (std::int32_t y = 0; y < image->height(); ++y) {
            // Stored row by row, which is the order pixel() relies on when it computes y * width +
            // x.
            for (std::int32_t x = 0; x < image->width(); ++x) pixels.push_back(image->getPixel(Point(x, y)));
        }
    }
    Color pixel(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y * size.x + x)]; }

    // Starts as true so that a test expecting false fails when no pass was drawn at all.
    bool readyWhileDrawing = true;
    Rect viewWhileDrawing;
    Vector3 originWhileDrawing;
    bool centredWhileDrawing = false;
    Point centreWhileDrawing;
    Point size;
    std::vector<Color> pixels;
};

// Keeps the texts and the fractions in the order they arrive, in two separate lists, so the order
// between a text and a fraction is not recorded.
class FractionRecordingStatus : public Status {
public:
    void setText(const String& text) override { texts.push_back(std::string(text.c_str())); }
    void setFraction(float fraction) override { fractions.push_back(fraction); }

    std::vector<std::string> texts;
    std::vector<float> fractions;
};

class MapImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file manager is shared by the whole process, so it is reset before and after each
        // test. Its search path points to a folder other than the drive the pictures are written
        // to.
        fileManager().resetForTests();
        fileManager().setSearchPath(String(elsewhere.path().c_str()));
        map = maptest::makeMap(512, 512);
        // 10 x 6-pixel images whose foot is their top-left corner.
        Ref<Tile> tile = maptest::makeTile(6, 1, 6, TileKind::Floor);
        tile->imageSize = Point(10, 6);
        tileId = map->addLoadedTile(String("floor"), tile);
        render = makeRef<ProbingRender>();
        render->setViewAtOrigin(Rect(-50, -40, 50, 40));
        map->setRender(render.get());
        // An origin other than zero, so that a test can see it set to zero for the picture and put
        // back afterwards.
        map->projection().setOrigin(Vector3(2.0f, 0.0f, 1.0f));
    }
    void TearDown() override {
        // Members are destroyed in reverse order, render before map, so the map is parted from its
        // render while both still exist.
        map->setRender(nullptr);
        fileManager().resetForTests();
    }

    MapObjectCore* place(Integer3 at) {
        auto* tile = new MapObjectCore();
        tile->initTileInstance(tileId, map->getTile(tileId), at, 0, 0, 0);
        map->getRegionAt(at.x, at.z)->addTile(tile);
        return tile;
    }
    // The path is relative to the root of the test drive. A file that does not open gives an empty
    // Ref, so callers assert the result before using it.
    Ref<Image> readJpeg(const std::string& relative) {
        const Ref<File> file = fileManager().openRef(String(("/c:/" + relative).c_str()), 1);
        if (!file) return Ref<Image>();
        BIStream in(true, file.get());
        return JpegFormat::create()->read(in);
    }

    testsupport::TempDrive drive;
    testsupport::TempDir elsewhere;
    std::unique_ptr<MapManager> map;
    std::uint16_t tileId = 0;
    Ref<ProbingRender> render;
    Status quiet;
};

// The number is the first gap, not one past the highest: 0 and 1 are taken and 3 exists, so 2 is
// used. Names are compared without regard to case, or LEVEL - 0001.JPG would not count as taken.
// The extension of the given path is dropped.
TEST_F(MapImageTest, theWholeMapIsWrittenUnderTheFirstFreeNumberBesideThePath) {
    drive.write("shots/level - 0000.jpg", "taken");
    drive.write("shots/LEVEL - 0001.JPG", "taken too");
    drive.write("shots/level - 0003.jpg", "not next");
    place(Integer3(10, 0, 10));

    map->renderWholeMap(String("/c:/shots/level.map"), nullptr, quiet);

    EXPECT_EQ(drive.read("shots/level - 0000.jpg"), "taken");
    EXPECT_EQ(drive.read("shots/LEVEL - 0001.JPG"), "taken too");
    EXPECT_EQ(drive.read("shots/level - 0003.jpg"), "not next");
    ASSERT_TRUE(drive.exists("shots/level - 0002.jpg"));
    const Ref<Image> picture = readJpeg("shots/level - 0002.jpg");
    ASSERT_TRUE(picture);
    // With a single tile the picture is just that tile's 10 x 6 image.
    EXPECT_EQ(picture->width(), 10);
    EXPECT_EQ(picture->height(), 6);
}

TEST_F(MapImageTest, anEmptyFolderGivesNumberZero) {
    place(Integer3(10, 0, 10));
    map->renderWholeMap(String("/c:/level.map"), nullptr, quiet);
    EXPECT_TRUE(drive.exists("level - 0000.jpg"));
}

TEST_F(MapImageTest, thePictureSpansEveryTileFromTheOriginAndTheViewComesBack) {
    MapObjectCore* a = place(Integer3(10, 0, 10));   // screen (0, -60)
    MapObjectCore* b = place(Integer3(20, 0, 10));   // screen (60, -90)
    MapObjectCore* c = place(Integer3(300, 0, 10));  // another region: screen (1740, -930)
    // At height 0 the corner fits 6 * (x - z) across and -3 * (x + z) down: x = 300 and z = 10
    // give 1740 and -930. The map's origin does not enter into it.
    ASSERT_EQ(a->screenRect, Rect(0, -60, 10, -54));
    ASSERT_EQ(b->screenRect, Rect(60, -90, 70, -84));
    ASSERT_EQ(c->screenRect, Rect(1740, -930, 1750, -924));
    const Vector3 origin = map->projection().origin();
    render->setTileColor(tileId, Color::red);

    FractionRecordingStatus status;
    map->renderWholeMap(String("/c:/level.map"), nullptr, status);

    // The union of the three rectangles: left and bottom come from a, top and right from c. That
    // makes 1750 wide and -54 + 930 = 876 high.
    const Rect picture(0, -930, 1750, -54);
    EXPECT_FALSE(render->readyWhileDrawing);
    EXPECT_EQ(render->viewWhileDrawing, picture);
    EXPECT_EQ(render->originWhileDrawing, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(render->size, Point(1750, 876));
    // Each tile painted at its screen rectangle less the picture's top-left.
    EXPECT_EQ(render->pixel(0, 870), Color::red);
    // The last pixel of b: its right and bottom edges, 70 and -84 + 930 = 846, are exclusive.
    EXPECT_EQ(render->pixel(69, 845), Color::red);
    EXPECT_EQ(render->pixel(1749, 0), Color::red);
    EXPECT_NE(render->pixel(100, 100), Color::red);
    EXPECT_EQ(render->count(RecordingRender::Call::Tile), 3);
    // One pass covers the whole picture, although the tiles lie in two regions.
    EXPECT_EQ(render->count(RecordingRender::Call::BeginDraw), 1);
    EXPECT_EQ(render->log().back().call, RecordingRender::Call::EndDraw);

    EXPECT_TRUE(map->isReady());
    // The lists made for the picture do not suit the restored view, so they are left marked as
    // changed.
    EXPECT_TRUE(map->listsChanged());
    EXPECT_EQ(render->view(), Rect(-50, -40, 50, 40));
    EXPECT_EQ(map->projection().origin(), origin);
    EXPECT_EQ(render->target(), nullptr);
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Pre-Rendering entire map", "Rendering entire map",
                                                      "Writing target image to disk"}));
    ASSERT_FALSE(status.fractions.empty());
    EXPECT_EQ(status.fractions.front(), 0.5f);
    ASSERT_TRUE(drive.exists("level - 0000.jpg"));
    const Ref<Image> written = readJpeg("level - 0000.jpg");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width(), 1750);
    EXPECT_EQ(written->height(), 876);
}

// Without tiles there is no rectangle to draw, so the call gives one warning and ends before a
// pass begins, with the map still ready.
TEST_F(MapImageTest, aMapWithoutTilesWritesNoPicture) {
    testsupport::WarningCapture warnings;
    map->renderWholeMap(String("/c:/level.map"), nullptr, quiet);
    EXPECT_FALSE(drive.exists("level - 0000.jpg"));
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(map->isReady());
    EXPECT_EQ(render->count(RecordingRender::Call::BeginDraw), 0);
}

TEST_F(MapImageTest, withoutARenderNothingIsDrawn) {
    place(Integer3(10, 0, 10));
    map->setRender(nullptr);
    testsupport::WarningCapture warnings;
    map->renderWholeMap(String("/c:/level.map"), nullptr, quiet);
    EXPECT_FALSE(drive.exists("level - 0000.jpg"));
    // Checked before the thumbnail is asked for, so the count belongs to renderWholeMap alone.
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_FALSE(map->renderThumbnail(Point(8, 8), nullptr, {}));
    EXPECT_TRUE(map->isReady());
}

TEST_F(MapImageTest, aThumbnailShowsTheAreaEndingAtTheViewCentreWithEveryPixelOpaque) {
    // View centre (0, 0) with the map's origin: the thumbnail covers (-40, -30)-(0, 0).
    map->projection().setOrigin(Vector3(0.0f, 0.0f, 0.0f));
    place(Integer3(1, 0, 3));  // screen (-12, -12)-(-2, -6)
    render->setTileColor(tileId, Color::green);

    const Ref<Image32> thumbnail = map->renderThumbnail(Point(40, 30), nullptr, {});

    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 40);
    EXPECT_EQ(thumbnail->height(), 30);
    EXPECT_FALSE(render->readyWhileDrawing);
    EXPECT_EQ(render->viewWhileDrawing, Rect(-40, -30, 0, 0));
    EXPECT_TRUE(map->isReady());
    EXPECT_EQ(render->view(), Rect(-50, -40, 50, 40));
    EXPECT_EQ(render->target(), nullptr);

    // The pixels can be read only while the image is locked.
    ImageLock lock(*thumbnail);
    ASSERT_TRUE(lock);
    // The thumbnail starts at (-40, -30), so the tile's corner (-12, -12) lands on (28, 18). Its
    // last pixel is (37, 23), and column 38 is already outside.
    EXPECT_EQ(thumbnail->getPixel(Point(28, 18)), Color::green);
    EXPECT_EQ(thumbnail->getPixel(Point(37, 23)), Color::green);
    EXPECT_NE(thumbnail->getPixel(Point(38, 18)), Color::green);
    // Background pixels count as well, not only those under the tile. ASSERT ends the test at the
    // first bad pixel instead of reporting up to 1200 of them.
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(thumbnail->getPixel(Point(x, y)).a, 255) << x << "," << y;
    }
}

// The game view is centred; the pictures are drawn from their own top-left
// and the view's mode comes back afterwards.
TEST_F(MapImageTest, bothPicturesDrawACentredViewFromTheTopLeftAndRestoreIt) {
    map->projection().setOrigin(Vector3(0.0f, 0.0f, 0.0f));
    place(Integer3(1, 0, 3));  // screen (-12, -12)-(-2, -6)
    render->setTileColor(tileId, Color::green);
    // Centred, with a centre of its own.
    render->restoreViewState(Render::ViewState{Rect(-50, -40, 50, 40), Point(50, 40), Point(3, -2)});
    // Kept for comparison, as the offset must come back along with the view, its centre and its
    // mode.
    const Point offset = render->viewOffset();

    const Ref<Image32> thumbnail = map->renderThumbnail(Point(40, 30), nullptr, {});

    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(render->viewWhileDrawing, Rect(-40, -30, 0, 0));
    EXPECT_FALSE(render->centredWhileDrawing);
    EXPECT_EQ(render->centreWhileDrawing, Point());
    {
        // The block ends the lock before the render draws again below.
        ImageLock lock(*thumbnail);
        ASSERT_TRUE(lock);
        EXPECT_EQ(thumbnail->getPixel(Point(28, 18)), Color::green);
        EXPECT_EQ(thumbnail->getPixel(Point(37, 23)), Color::green);
        // Half of 40 x 30 is (20, 15). Drawn in the centred mode, the tile's corner would move
        // from (28, 18) to (8, 3).
        EXPECT_NE(thumbnail->getPixel(Point(8, 3)), Color::green) << "shifted by half the picture";
    }
    EXPECT_TRUE(render->isCentredView());
    EXPECT_EQ(render->viewCentre(), Point(3, -2));
    EXPECT_EQ(render->view(), Rect(-50, -40, 50, 40));
    EXPECT_EQ(render->viewOffset(), offset);

    // The second picture starts from the state the thumbnail restored, so this also shows that one
    // call leaves the view fit for the next. The probe's fields now describe this pass.
    map->renderWholeMap(String("/c:/level.map"), nullptr, quiet);
    // The view is the only tile's screen rectangle, so the tile fills the picture from (0, 0) to
    // (9, 5).
    EXPECT_EQ(render->viewWhileDrawing, Rect(-12, -12, -2, -6));
    EXPECT_FALSE(render->centredWhileDrawing);
    EXPECT_EQ(render->centreWhileDrawing, Point());
    ASSERT_EQ(render->size, Point(10, 6));
    EXPECT_EQ(render->pixel(0, 0), Color::green);
    EXPECT_EQ(render->pixel(9, 5), Color::green);
    EXPECT_TRUE(render->isCentredView());
    EXPECT_EQ(render->viewCentre(), Point(3, -2));
    EXPECT_EQ(render->viewOffset(), offset);
}

}  // namespace
