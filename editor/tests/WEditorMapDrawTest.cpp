/*
 * Paints the editor's map view onto a headless screen and checks it by reading pixels back, by
 * noting the text handed to the render, or by asking the view for its panel lines. Mouse moves
 * enter through the window manager in screen coordinates and the event queue is flushed after
 * them, so the view has handled a move before paint() redraws it. Tests think in view-relative
 * points, and the fixture adds the view's screen origin. The panel tests add a clock moved by
 * hand, so that stillness can be timed to the millisecond.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Options.h"
#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/map/MapManager.h"
#include "engine/object/Ref.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/style/Style.h"
#include "game/world/World.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

using editortest::EditorSceneTest;

/// The map view drawn on the headless screen with the guides that would cross what a test looks at off.
class MapViewDrawTest : public EditorSceneTest {
protected:
    // The options are one shared instance, so they are set afresh for each test. A test that needs
    // a guide turns it on itself, as the zone test does with viewZones; a guide left on could add
    // its own coloured pixels to the counts.
    MapViewDrawTest() {
        Options& options = Options::instance();
        options.viewRegion = false;
        options.viewOrigin = false;
        options.viewTileGrid = false;
        options.viewCameraBoundary = false;
        options.viewZones = false;
    }
    WEditorMap* view() const { return frame->mapView(); }
    Point screen(const Point& at) const {
        const Point origin = view()->screenOrigin();
        return Point(origin.x + at.x, origin.y + at.y);
    }
    // Takes a screen point, not a view point, so it can also take the mouse off the view: the
    // tests use (5, 300) for that.
    void moveToScreen(const Point& s) {
        MouseMoveEvent event(s.x, s.y, 0, 0);
        manager.evtMouseMove(&event);
        flushEvents();
    }
    void hover(const Point& at) { moveToScreen(screen(at)); }
    Point middle() const { return Point(view()->width() / 2, view()->height() / 2); }
    void paint() {
        // Invalidating first means refresh() redraws the view even when a test changed an option
        // or the world directly and nothing else marked the view as dirty.
        view()->invalidate();
        manager.refresh();
    }
    /// The screen's pixel at a point of the view.
    Color pixel(const Point& at) {
        Image* image = display->getScreenImage();
        ImageLock lock(*image);
        return image->getPixel(screen(at));
    }
    /// Pixels of the view whose colour passes the test.
    template <typename Test>
    int countPixels(Test&& test) {
        // One lock covers the whole scan. The image is the full screen, so each view point is
        // shifted by the view's origin before it is read.
        Image* image = display->getScreenImage();
        ImageLock lock(*image);
        int count = 0;
        for (std::int32_t y = 0; y < view()->height(); ++y)
            for (std::int32_t x = 0; x < view()->width(); ++x)
                count += test(image->getPixel(screen(Point(x, y)))) ? 1 : 0;
        return count;
    }
    // The margins are strict: with red at 100, green and blue must both be over 160 to be cyan.
    // Grey has equal channels and passes none of these four tests. They are not exclusive, though:
    // (0, 200, 100) is both cyanish and greenish.
    static bool cyanish(Color c) { return c.g > c.r + 60 && c.b > c.r + 60; }
    static bool magentaish(Color c) { return c.r > c.g + 60 && c.b > c.g + 60; }
    static bool reddish(Color c) { return c.r > c.g + 40 && c.r > c.b + 40; }
    static bool greenish(Color c) { return c.g > c.r + 60 && c.g > c.b + 60; }
};

// The first three points must be red and (43, 3) must not be, so a red strip running on along the
// top edge would fail as well as a missing marker.
TEST_F(MapViewDrawTest, northMarkerShowsInTheTopLeftCornerWhereverTheMouseIs) {
    for (const bool over : {true, false}) {
        if (over)
            hover(middle());
        else
            moveToScreen(Point(5, 300));
        paint();
        EXPECT_TRUE(reddish(pixel(Point(3, 3)))) << over;
        EXPECT_TRUE(reddish(pixel(Point(22, 12)))) << over;
        EXPECT_TRUE(reddish(pixel(Point(8, 3)))) << over;
        EXPECT_FALSE(reddish(pixel(Point(43, 3)))) << over;
    }
}

/// A software render that notes the texts it is asked to draw.
class LabelRecordingRender : public SoftwareRender {
public:
    LabelRecordingRender() : SoftwareRender(nullptr, nullptr) {}
    // Notes the call and then passes it on, so the text is still drawn. A null colour is stored as
    // a default ColorVector, which the record cannot tell from one passed in. The style is a bare
    // pointer, kept only to compare identity.
    void drawString(DrawContext* context, Style* style, const String& text, const Point& at,
                    const ColorVector* colour) override {
        labels.push_back({std::string(text.c_str()), at, colour != nullptr ? *colour : ColorVector(), style});
        SoftwareRender::drawString(context, style, text, at, colour);
    }
    struct Label {
        std::string text;
        Point at;
        ColorVector colour;
        Style* style;
    };
    std::vector<Label> labels;
};

TEST_F(MapViewDrawTest, theNorthLabelGoesThroughTheMapsRenderInTheViewsStyle) {
    // A hardware render draws it with its own font over the frame; the view
    // only hands it the text, the point and the colour.
    const Ref<LabelRecordingRender> render = makeRef<LabelRecordingRender>();
    theWorld->map.setRender(render.get());
    paint();
    // The render comes off the map before the first ASSERT, because a failing ASSERT returns from
    // the test at once and would leave this render installed. The size check in turn guards
    // front(), which is undefined on an empty vector.
    theWorld->map.setRender(nullptr);
    ASSERT_EQ(render->labels.size(), 1u);
    const LabelRecordingRender::Label& label = render->labels.front();
    EXPECT_EQ(label.text, "North");
    EXPECT_EQ(label.at, Point(24, 5));
    EXPECT_EQ(label.colour.r, 1.0f);
    EXPECT_EQ(label.colour.g, 0.0f);
    EXPECT_EQ(label.colour.b, 0.0f);
    EXPECT_EQ(label.style, view()->style());
}

// Green is counted over the whole view rather than at one point, so the zero counts also catch a
// box left behind at its last place after the mouse has gone.
TEST_F(MapViewDrawTest, previewAndDragBoxShowOnlyWhileTheMouseIsOverTheView) {
    theWorld->map.setGridSnap(1);
    editorstate::tilePlacementSet[0] = wall;
    hover(middle());
    paint();
    EXPECT_GT(countPixels(greenish), 0) << "the preview's box while hovering in Tile mode";
    moveToScreen(Point(5, 300));
    paint();
    EXPECT_EQ(countPixels(greenish), 0);

    frame->setMode(SelectMode);
    hover(Point(middle().x + 30, middle().y));
    hover(middle());
    paint();
    EXPECT_GT(countPixels(greenish), 0) << "Select mode's drag box";
    moveToScreen(Point(5, 300));
    paint();
    EXPECT_EQ(countPixels(greenish), 0);
}

TEST_F(MapViewDrawTest, placeHeightJoinsATileAbove128ToGroundLevelInCyan) {
    theWorld->map.setGridSnap(1);
    editorstate::tilePlacementSet[0] = wall;
    Vector3 centre = view()->viewCentre();
    centre.y = 35.0f;  // the cursor's height: 140
    view()->centreOn(centre);
    for (const bool on : {true, false}) {
        Options::instance().viewPlaceHeight = on;
        // Leaving and coming back gives the view a fresh move in each round. A move that stays
        // within the current cell is ignored, so without the detour the second round would reuse
        // what the first had worked out.
        moveToScreen(Point(5, 300));
        hover(middle());
        const Integer3 a = view()->dragBox[0];
        ASSERT_EQ(a.y, 140);
        paint();
        EXPECT_EQ(countPixels(cyanish) > 0, on);
        // The box reaches down to ground level: its corner at height 128 is drawn.
        const Point ground = view()->worldToScreen(Integer3(a.x, 128, a.z));
        EXPECT_EQ(cyanish(pixel(ground)), on);
        // Two units under ground level at the same x and z, so a line that ran on past 128 would
        // be caught here.
        EXPECT_FALSE(cyanish(pixel(view()->worldToScreen(Integer3(a.x, 126, a.z))))) << "nothing below 128";
    }
}

TEST_F(MapViewDrawTest, zonesShowInZoneModeEvenWithTheirViewSettingOff) {
    Zone zone;
    const Vector3 centre = view()->viewCentre();
    // Zone corners are in world units, four map units each: 4.0 to either side of the centre makes
    // a zone 32 map units wide and deep, and 2.0 makes it 8 high. Full red and blue without green
    // give the magenta that is counted below.
    zone.x0 = centre.x - 4.0f;
    zone.z0 = centre.z - 4.0f;
    zone.y0 = centre.y;
    zone.x1 = centre.x + 4.0f;
    zone.z1 = centre.z + 4.0f;
    zone.y1 = centre.y + 2.0f;
    zone.red = 1.0f;
    zone.green = 0.0f;
    zone.blue = 1.0f;
    theWorld->zones.push_back(zone);
    moveToScreen(Point(5, 300));
    paint();
    EXPECT_EQ(countPixels(magentaish), 0);
    frame->setMode(ZoneMode);
    paint();
    EXPECT_GT(countPixels(magentaish), 0);
    // Back in Tile mode the setting alone has to show the zone. Without this part, a view that
    // looked only at the mode would pass.
    frame->setMode(TileMode);
    Options::instance().viewZones = true;
    paint();
    EXPECT_GT(countPixels(magentaish), 0);
}

// Draws one box twice, by drawWireBox and then line by line into a second image of the same size
// and background, and wants equal pixels. Both use the view's own projection, so the test covers
// colours and edges, not where worldToScreen puts a corner.
TEST_F(MapViewDrawTest, wireBoxDrawsItsThreeBackEdgesDimmerAndFainter) {
    const Integer3 c = view()->screenToWorld(middle());
    const Box3 box(c.x, 128, c.z, c.x + 30, 150, c.z + 30);
    const Color background(200, 200, 200, 255);
    const auto canvas = [&](Image32& image) {
        ImageLock lock(image);
        image.rect(Rect(0, 0, 800, 600), background, true, nullptr);
    };
    Image32 drawn(Point(800, 600));
    canvas(drawn);
    {
        ImageLock lock(drawn);
        DrawContext context(&drawn, Rect(0, 0, 800, 600));
        view()->drawWireBox(context, box, ColorVector{0.0f, 1.0f, 0.0f});
    }
    // The same box edge by edge: the corner behind is (x1, y0, z1).
    Image32 expected(Point(800, 600));
    canvas(expected);
    {
        ImageLock lock(expected);
        DrawContext context(&expected, Rect(0, 0, 800, 600));
        const auto at = [&](bool x1, bool y1, bool z1) {
            return view()->worldToScreen(Integer3(x1 ? box.x1 : box.x0, y1 ? box.y1 : box.y0, z1 ? box.z1 : box.z0));
        };
        const Color front(0, 255, 0, 128);
        // Three quarters of the front green, 255 * 0.75 = 191 after truncation, and a lower alpha
        // of 90 in place of 128.
        const Color back(0, 191, 0, 90);
        // The back edges are the three that meet at (1, 0, 1). Keep the order of the list: the
        // lines are translucent, so where two share a pixel the result depends on which is drawn
        // first.
        const struct {
            Point from, to;
            Color colour;
        } edges[] = {
            {at(0, 0, 0), at(1, 0, 0), front}, {at(0, 0, 0), at(0, 1, 0), front}, {at(0, 0, 0), at(0, 0, 1), front},
            {at(1, 0, 0), at(1, 1, 0), front}, {at(1, 0, 0), at(1, 0, 1), back},  {at(0, 1, 0), at(1, 1, 0), front},
            {at(0, 1, 0), at(0, 1, 1), front}, {at(1, 1, 0), at(1, 1, 1), front}, {at(0, 0, 1), at(1, 0, 1), back},
            {at(0, 0, 1), at(0, 1, 1), front}, {at(1, 0, 1), at(1, 1, 1), back},  {at(0, 1, 1), at(1, 1, 1), front},
        };
        for (const auto& edge : edges) context.line(edge.from, edge.to, edge.colour, nullptr);
    }
    ImageLock lockDrawn(drawn);
    ImageLock lockExpected(expected);
    int differing = 0;
    int dimmed = 0;
    for (std::int32_t y = 0; y < 600; ++y) {
        for (std::int32_t x = 0; x < 800; ++x) {
            const Color a = drawn.getPixel(Point(x, y));
            const Color b = expected.getPixel(Point(x, y));
            differing += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
            // Picks out back-edge pixels. Blended over the grey of 200, a front line gives a green
            // of about 228, too bright to count, while a back line gives about 197 with red near
            // 129. Bare background has green equal to red and is left out too.
            dimmed += a.g < 215 && a.g > a.r ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dimmed, 0) << "the back edges are darker than the front ones";
}

// ---- The tile information panel ---------------------------------------------------------

class MapViewPanelTest : public MapViewDrawTest {
protected:
    /// The clock at ms after the start, with the timer events it sent delivered.
    void runTo(std::uint32_t ms) {
        ticks.runTo(ms);
        flushEvents();
    }
    controltest::ManualTicks ticks;
};

// Times are absolute on the manual clock. The second hover happens at 701, so its panel is due
// well before 1500; the press happens at 1500, and by 3000 more than twice the waiting time has
// passed with no panel.
TEST_F(MapViewPanelTest, panelShowsAfter700MsOfStillnessAndGoesAtTheNextMoveOrPress) {
    const std::int32_t id = putTile(Integer3(100, 140, 100));
    MapObjectCore* tile = const_cast<MapObjectCore*>(findTile(id));
    // 0x21 sets bits 0 and 5, which the panel shows as letters at places 0 and 5 of the flags
    // text, E and S, with a dash for each clear bit.
    theWorld->map.setTileFlags(*tile, 0x21);
    std::vector<MapObjectCore*>& drawn = theWorld->map.drawnObjects();
    hover(middle());
    drawn = {tile};  // as the last frame drew it under the cursor
    runTo(700);
    EXPECT_FALSE(view()->showTileInfo);
    // Timers fire at the first poll past their time.
    runTo(701);
    EXPECT_TRUE(view()->showTileInfo);
    const std::vector<WEditorMap::PanelText> texts = view()->tileInfoPanelText();
    std::vector<std::string> words;
    for (const auto& t : texts) words.push_back(dialogtest::text(t.text));
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(words[0], "Tile Details:  wall.til");
    EXPECT_EQ(words[1], "Bounding Box v1: 100 140 100,  Bounding Box v2: 104 148 104");
    // The vertical figure counts from ground level: 140 - 128 = 12.
    EXPECT_EQ(words[2], "Ycoord: 12  Flags:E----S---------");
    EXPECT_EQ(words[3], "MGrp: None");
    // At 800 x 600 the groups' columns take a row of their own, clear of the frame counter.
    EXPECT_EQ(texts[3].x, 10);
    EXPECT_EQ(texts[3].row, 3);
    // rfind with start 0 can match only at the front, so this asks whether the last text begins
    // with "Id:".
    EXPECT_EQ(words.back().rfind("Id:", 0), 0u);

    hover(Point(middle().x + 40, middle().y + 40));
    EXPECT_FALSE(view()->showTileInfo) << "a move hides it";
    runTo(1500);
    EXPECT_TRUE(view()->showTileInfo);
    const Point s = screen(Point(middle().x + 40, middle().y + 40));
    MousePressEvent press(s.x, s.y, 2, 0, 0);
    // The queue is not flushed before the check, so the panel has to be gone by the time
    // evtMousePress returns. Button 2 is used because a right press in Tile mode places no tile.
    manager.evtMousePress(&press);
    EXPECT_FALSE(view()->showTileInfo) << "a press hides it";
    runTo(3000);
    EXPECT_FALSE(view()->showTileInfo) << "a press stops the timer";

    Options::instance().viewTileInfo = false;
    hover(middle());
    runTo(5000);
    EXPECT_FALSE(view()->showTileInfo) << "never with the setting off";
    drawn.clear();
}

TEST_F(MapViewPanelTest, noColumnOfThePanelRunsUnderTheFrameCounterAtEitherSize) {
    const std::int32_t id = putTile(Integer3(100, 140, 100));
    MapObjectCore* tile = const_cast<MapObjectCore*>(findTile(id));
    // Long numbers make the columns wide, which is the case where they could reach the counter.
    tile->uniqueId = 99999;
    tile->autoGroup = 9999;
    tile->underGroup = 9999;
    tile->occlusion = 9999;
    std::vector<MapObjectCore*>& drawn = theWorld->map.drawnObjects();
    drawn = {tile};
    for (const Point size : {Point(800, 600), Point(1024, 768)}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        holder->setSize(size);
        frame->onParentResized(size);
        flushEvents();
        WFPSBox* counter = guidrive::findWindow<WFPSBox>(*frame);
        ASSERT_NE(counter, nullptr);
        const Point origin = view()->screenOrigin();
        const Point at = counter->screenOrigin();
        // The counter's box is moved into view coordinates, because the panel texts are placed
        // relative to the view.
        const Rect box(at.x - origin.x, at.y - origin.y, at.x - origin.x + counter->width(),
                       at.y - origin.y + counter->height());
        // The panel stands at the bottom while the pointer is in the upper half.
        hover(Point(view()->width() / 2, view()->height() / 4));
        const std::vector<WEditorMap::PanelText> texts = view()->tileInfoPanelText();
        ASSERT_FALSE(texts.empty());
        std::int32_t rows = 0;
        for (const auto& t : texts) rows = std::max(rows, t.row + 1);
        // The panel is 52 high for up to three rows and grows by 12 for each further one. With
        // four rows it is 64 high, and the last row runs from 46 to 58 below its top. This repeats
        // the view's layout, so a change there has to be made here too.
        const std::int32_t top = view()->height() - (52 + 12 * std::max(0, rows - 3));
        Font* font = view()->style() != nullptr ? view()->style()->font_normal : nullptr;
        for (const auto& t : texts) {
            // Without a font: the starter font's widest letters.
            const std::int32_t wide =
                font != nullptr ? font->textSize(t.text).x : 8 * static_cast<std::int32_t>(t.text.length());
            const Rect shown(t.x, top + 10 + 12 * t.row, t.x + wide, top + 22 + 12 * t.row);
            // Strict comparisons: a text that ends exactly where the counter begins does not count
            // as meeting it.
            const bool meets =
                shown.left < box.right && box.left < shown.right && shown.top < box.bottom && box.top < shown.bottom;
            EXPECT_FALSE(meets) << dialogtest::text(t.text);
        }
    }
    drawn.clear();
}

}  // namespace
