// A scrolled frame of the map window on the software render, whose pixels
// were moved on the screen and only the uncovered strips drawn, against a
// full redraw of the same view; the selection band's outline over it.

#include <gtest/gtest.h>

#include <map>

#include "engine/display/win32/Win32Display.h"
#include "engine/display/win32/Win32Window.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/style/Style.h"
#include "engine/window/MouseEvent.h"
#include "game/gui/map/WMapWindow.h"
#include "game/world/tests/WorldFixture.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the map window against real pixels: a pattern map written to a temporary folder, the
// software render and an 800 by 600 screen held in memory. The view is 320 by 240 and starts at
// (40, 30), not at the screen's corner, so mixing up window and screen coordinates would shift the
// pixels read.
class MapScrollPixelTest : public testing::Test {
protected:
    MapScrollPixelTest() : manager(nullptr, &style) {
        platform::gfx::resetForTests();
        platform::gfx3d::resetForTests();
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        RenderOptions::resetForTests();
        // Undone by MapDrawOptions::resetForTests in the destructor, so the setting does not carry
        // over into other tests.
        MapDrawOptions::current().dynamicShadow = false;
        render = rendertest::patternMapRender(folder.path(), world->map, 2, 900);

        // The window display over the memory surfaces: its screen moves pixels.
        display = makeRef<Win32Display>();
        EXPECT_TRUE(display->setMode(800, 600, 32));
        EXPECT_TRUE(manager.openDisplay(display.get()));
        view = new WMapWindow(&manager, &viewer, Rect(40, 30, 360, 270));
    }
    // The order matters: the view goes while its manager is still open, and the display is dropped
    // before the platform beneath it is reset. The render member is destroyed before the world, so
    // the map is told to have none first.
    ~MapScrollPixelTest() override {
        delete view;
        manager.closeDisplay();
        display = nullptr;
        Win32Window::resetSharedStateForTests();
        platform::gfx::resetForTests();
        platform::gfx3d::resetForTests();
        world->map.setRender(nullptr);
        MapDrawOptions::resetForTests();
        fileManager().resetForTests();
    }

    // One round of the program's loop. The refresh comes after the tick, so what the tick changes
    // is on the screen when the pixels are read.
    void frame() {
        manager.tick();
        manager.refresh();
    }
    /// The window's pixels on the screen.
    std::vector<Color> viewPixels() {
        // Reads row by row with right and bottom exclusive, giving 320 * 240 = 76800 colours. Two
        // results can be compared index by index as long as the view's rectangle stays the same.
        Image* screen = display->getScreenImage();
        ImageLock lock(*screen);
        std::vector<Color> out;
        const Rect r = view->rect();
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            for (std::int32_t x = r.left; x < r.right; ++x) out.push_back(screen->getPixel(Point(x, y)));
        }
        return out;
    }

    testsupport::TempDir folder;
    worldtest::ScopedWorld world;
    Style style;
    WWindowManager manager;
    Ref<SoftwareRender> render;
    Ref<Win32Display> display;
    FixedMapViewer viewer{1};
    WMapWindow* view = nullptr;
};

TEST_F(MapScrollPixelTest, aScrolledFrameEqualsAFullRedrawPixelForPixel) {
    view->centreOn(Vector3(64.0f, 0.0f, 64.0f));
    frame();
    // Nothing changes between the two frames, so the reference comes from a view that has been
    // drawn before.
    frame();
    const std::vector<Color> first = viewPixels();
    int blits = 0;

    for (const Vector3& to :
         {Vector3(66.5f, 0.0f, 63.0f), Vector3(61.0f, 0.0f, 69.25f), Vector3(61.0f, 0.0f, 69.25f)}) {
        // The first target lies mostly to the right of the start and the second mostly to the
        // left, so strips on opposite sides are uncovered. The third repeats the second: a frame
        // without any scroll has to match as well.
        view->centreOn(to);
        // Asked before frame(), because the move of the pixels is recorded when the centre
        // changes, ahead of the refresh.
        if (!manager.blittedRegion().empty()) ++blits;
        frame();
        const std::vector<Color> scrolled = viewPixels();
        // Same centre, but the whole window is now dirty, so the second picture owes nothing to
        // moved pixels.
        view->invalidate();
        frame();
        const std::vector<Color> redrawn = viewPixels();
        ASSERT_EQ(scrolled.size(), redrawn.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < scrolled.size(); ++i) differing += scrolled[i] == redrawn[i] ? 0 : 1;
        EXPECT_EQ(differing, 0u);
    }
    // Without these two checks the comparison would also pass on a blank map, or with a window
    // that redraws itself fully each time.
    EXPECT_NE(viewPixels(), first) << "the view moved over a map with something on it";
    EXPECT_GT(blits, 0) << "the pixels were moved, not redrawn";
}

TEST_F(MapScrollPixelTest, theWholeBandOutlineIsDrawnAndWipedAsTheBandChanges) {
    view->centreOn(Vector3(64.0f, 0.0f, 64.0f));
    frame();
    frame();
    const std::vector<Color> plain = viewPixels();
    const Point at(view->rect().left, view->rect().top);
    // Mouse events carry screen coordinates while the band is kept in window coordinates, hence
    // the offset by the view's corner. The press fixes the band's first corner at (20, 20).
    MousePressEvent press(at.x + 20, at.y + 20, 1, 0, 0);
    manager.evtMousePress(&press);
    // Grown step by step, as a drag does, then shrunk.
    for (const Point& to : {Point(60, 50), Point(140, 90), Point(90, 70)}) {
        MouseMoveEvent move(at.x + to.x, at.y + to.y, 0, 0);
        manager.evtMouseMove(&move);
        frame();
        const Rect band = view->band();
        ASSERT_EQ(band, Rect(20, 20, to.x, to.y));
        Image* screen = display->getScreenImage();
        std::vector<Point> unlit;
        {
            // The inner block ends the lock before viewPixels() locks the same screen again.
            ImageLock lock(*screen);
            // Takes window coordinates and notes the pixel unless it is pure green, the outline's
            // colour.
            const auto lit = [&](std::int32_t x, std::int32_t y) {
                const Color c = screen->getPixel(Point(at.x + x, at.y + y));
                if (c.r != 0 || c.g != 255 || c.b != 0) unlit.push_back(Point(x, y));
            };
            // The band's right and bottom are exclusive: dragged to (60, 50), its last column is
            // 59 and its last row 49.
            for (std::int32_t x = band.left; x < band.right; ++x) {
                lit(x, band.top);
                lit(x, band.bottom - 1);
            }
            for (std::int32_t y = band.top; y < band.bottom; ++y) {
                lit(band.left, y);
                lit(band.right - 1, y);
            }
        }
        EXPECT_EQ(unlit.size(), 0u) << "outline pixels not drawn of a band to " << to.x << "," << to.y;
        const std::vector<Color> shown = viewPixels();
        // A full redraw shows the current outline alone. In the step from (140, 90) back to (90,
        // 70), a remnant of the larger outline would make the two pictures differ.
        view->invalidate();
        frame();
        EXPECT_TRUE(shown == viewPixels()) << "a larger band's outline is left on the screen";
    }
    // Released where the last move ended, so the release itself does not resize the band.
    MouseReleaseEvent release(at.x + 90, at.y + 70, 1, 0, 0);
    manager.evtMouseRelease(&release);
    frame();
    EXPECT_TRUE(viewPixels() == plain) << "the released band leaves no pixel behind";
}

}  // namespace
