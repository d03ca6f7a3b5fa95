/*
 * Checks that a recording render with a target both paints a tile's solid block into the image and
 * logs the call.
 */
#include <gtest/gtest.h>

#include "engine/map/tests/RecordingRender.h"

TEST(RecordingRenderTest, paintsTilesAtTheirScreenPositionShiftedByTheDrawOffset) {
    Ref<RecordingRender> render = makeRef<RecordingRender>();
    // The view's corner is subtracted from screen positions: (-5, -15) minus (-10, -20) gives
    // pixel (5, 5), so the 2 x 2 tile ends at (6, 6).
    render->setViewAtOrigin(Rect(-10, -20, 10, 0));
    Image32 image(Point(20, 20));
    DrawContext context(&image, image.bounds());
    render->setTarget(&context);
    render->setTileSize(3, Point(2, 2));
    render->setTileColor(3, Color::red);

    TileDrawRecord record;
    record.tileId = 3;
    record.screenX = -5;
    record.screenY = -15;
    render->drawTile(record);

    ImageLock lock(image);
    EXPECT_EQ(image.getPixel(Point(5, 5)), Color::red);
    EXPECT_EQ(image.getPixel(Point(6, 6)), Color::red);
    EXPECT_NE(image.getPixel(Point(7, 7)), Color::red);
    EXPECT_NE(image.getPixel(Point(4, 5)), Color::red);
    ASSERT_EQ(render->tileIds().size(), 1u);
    EXPECT_EQ(render->count(RecordingRender::Call::Tile), 1);
}
