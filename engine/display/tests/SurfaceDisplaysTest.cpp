/*
 * Runs the GDI, DirectDraw 7 and DirectDraw 3 displays on an emulated graphics machine whose
 * screen can be read back pixel by pixel. A test first shapes the machine, through its desktop
 * format, mode list, memory cap or probe answer, and then calls setMode, because that is where the
 * display reacts to it. Drawing goes between beginDraw and endDraw, and flush carries it to the
 * emulated screen. Windowed checks add the client area's offset to find a pixel there, while
 * full-screen ones use screen positions directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/display/directx3/DD3Display.h"
#include "engine/display/directx7/DD7Display.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/image/Image32.h"
#include "platform/gfx/Presenter.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace gfx = platform::gfx;
using displaytest::ChangeCounter;
using displaytest::DisplayFixture;

// Device lookup is put off until a test asks for a device, so a test can still change the emulated
// machine before it is enumerated.
class SurfaceDisplaysTest : public DisplayFixture {
protected:
    /// The level-7 devices of the machine; the hardware one is second.
    DD7DisplayDevice* dd7Device(bool hardware) {
        // Enumerates once per fixture, so a repeated call searches the same list rather than
        // registering the devices again.
        if (!enumerated_) {
            enumerateDD7Devices(displayManager());
            enumerated_ = true;
        }
        std::vector<DisplayDevice*> devices;
        displayManager().listDevices(devices);
        for (DisplayDevice* d : devices) {
            // The cast is unchecked: the manager may hold nothing but level-7 devices when this
            // runs.
            if (d->isHardware() == hardware) return static_cast<DD7DisplayDevice*>(d);
        }
        return nullptr;
    }
    bool enumerated_ = false;
};

// ---- GDI -----------------------------------------------------------------------------

struct ProbeCase {
    const char* name;
    gfx::PixelFormat desktop;
    // When set, a hook answers the desktop probe with 0x080808 in place of the desktop itself.
    bool answerOther;
    std::int32_t imageDepth;  ///< 0: no screen image
    // Both 16-bit layouts have the same depth, so the mask is what tells them apart: 0x7C00 for
    // 555 and 0xF800 for 565.
    std::uint32_t redMask;
    // Whether setMode should succeed with a bitmap. The expected warning and the number of change
    // events follow from it too.
    bool bitmap;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class GdiProbeTest : public DisplayFixture, public testing::WithParamInterface<ProbeCase> {};

// Bitmap and screen image are separate outcomes. A 24-bit desktop gives a bitmap and a successful
// setMode but no image to draw on, while an unrecognised 16-bit layout gives neither.
TEST_P(GdiProbeTest, theDesktopProbeChoosesTheBitmapAndImage) {
    const ProbeCase& c = GetParam();
    useDesktop(c.desktop);
    if (c.answerOther) gfx::hooks().desktopProbeAnswer = [](std::uint32_t) { return 0x080808u; };
    testsupport::WarningCapture warnings;
    // Connected ahead of setMode, so the change announced by opening the display is counted.
    ChangeCounter counter;
    Ref<Win32Display> display = makeRef<Win32Display>();
    const bool set = display->setMode(640, 480, 32);
    EXPECT_EQ(set, c.bitmap);
    EXPECT_EQ(display->hasBitmap(), c.bitmap);
    EXPECT_EQ(warnings.contains("CreateDIBSection failed"), !c.bitmap);
    if (c.imageDepth == 0) {
        EXPECT_EQ(display->getScreenImage(), nullptr);
        EXPECT_FALSE(display->canDraw());
    } else {
        ASSERT_NE(display->getScreenImage(), nullptr);
        EXPECT_EQ(display->getScreenImage()->format().bitsPerPixel, c.imageDepth);
        EXPECT_EQ(display->getScreenImage()->format().redMask, c.redMask);
        EXPECT_EQ(display->window().kind(), Win32Window::kResizable);
    }
    // Success is announced once even when no screen image came of it, as on the 24-bit desktop; a
    // failure announces nothing.
    EXPECT_EQ(counter.changes, c.bitmap ? 1 : 0);
    std::vector<DisplayMode*> modes;
    display->listModes(modes);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0]->name, String("Windowed"));
}

// The last argument makes each case's name part of the test name, so names must be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Desktops, GdiProbeTest,
                         testing::Values(ProbeCase{"desktop555", gfx::PixelFormat::rgb555(), false, 16, 0x7C00, true},
                                         ProbeCase{"desktop565", gfx::PixelFormat::rgb565(), false, 16, 0xF800, true},
                                         ProbeCase{"desktop16Other", gfx::PixelFormat::rgb565(), true, 0, 0, false},
                                         ProbeCase{"desktop24NoImage", gfx::PixelFormat::rgb888(), false, 0, 0, true},
                                         ProbeCase{"desktop32", gfx::PixelFormat::xrgb8888(), false, 32, 0xFF0000,
                                                   true}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(SurfaceDisplaysTest, gdiFlushCopiesThePaintedRectanglesByteExactToTheWindowsPlace) {
    useDesktop(gfx::PixelFormat::rgb565());
    Ref<Win32Display> display = makeRef<Win32Display>();
    // 101 pixels of 2 bytes make 202 bytes, which a DIB row rounds up to 204. A copy that took the
    // width as the pitch would slip by 2 bytes on every row.
    ASSERT_TRUE(display->setMode(101, 50, 0));  // an odd width pads the bitmap's rows
    Image* screen = display->getScreenImage();
    ASSERT_NE(screen, nullptr);
    display->beginDraw();
    for (std::int32_t y = 0; y < 50; ++y) {
        for (std::int32_t x = 0; x < 101; ++x) {
            // No two pixels share a value, so a copy that is off by one pixel shows. The largest,
            // at (100, 49), is 61300 + 1813 = 63113 and still fits 16 bits. Only (0, 0) holds 0,
            // and it is not painted, so 0 can stand for untouched screen.
            const auto word = static_cast<std::uint16_t>(x * 613 + y * 37);
            std::memcpy(screen->row(y) + x * 2, &word, 2);
        }
    }
    display->endDraw();
    Region painted;
    painted.addRect(Rect(3, 4, 60, 40));
    Region more;
    more.addRect(Rect(90, 45, 101, 50));
    // The optional second region is copied along with the first; other tests pass null for it.
    display->flush(painted, &more);
    const Rect client = display->window().getClientRect();
    const gfx::MemoryScreen& memory = gfx::memoryScreen();
    // Reads a client position from the raw screen memory. The 2 bytes per pixel hold because the
    // desktop was set to 565 above.
    auto screenWord = [&](std::int32_t x, std::int32_t y) {
        std::uint16_t word;
        std::memcpy(&word, memory.pixels.data() + (y + client.top) * memory.pitch + (x + client.left) * 2, 2);
        return word;
    };
    for (std::int32_t y = 0; y < 50; ++y) {
        for (std::int32_t x = 0; x < 101; ++x) {
            // Right and bottom edges are exclusive: column 59 is copied, column 60 is not. The
            // second rectangle ends at the bitmap's own corner, so it needs no upper bound here.
            const bool inside = (x >= 3 && x < 60 && y >= 4 && y < 40) || (x >= 90 && y >= 45);
            const auto expected = static_cast<std::uint16_t>(inside ? x * 613 + y * 37 : 0);
            ASSERT_EQ(screenWord(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(SurfaceDisplaysTest, resizingTheGdiWindowRebuildsTheBitmapAndTellsTheListeners) {
    Ref<Win32Display> display = makeRef<Win32Display>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    // Built after setMode, so the 1 expected below belongs to the resize alone.
    ChangeCounter counter;
    headless(display->window())->resizeClient(1024, 700);
    eventManager().processEvents();
    ASSERT_NE(display->getScreenImage(), nullptr);
    EXPECT_EQ(display->getScreenImage()->width(), 1024);
    EXPECT_EQ(display->getScreenImage()->height(), 700);
    EXPECT_EQ(counter.changes, 1);
}

// ---- DirectDraw 7 --------------------------------------------------------------------

TEST_F(SurfaceDisplaysTest, aWindowOnA24BitDesktopEndsInFullScreenAt32Bits) {
    // Depth 0 asks for a window. On this desktop the display cannot stay in one, so it switches to
    // full screen and still reports success.
    useDesktop(gfx::PixelFormat::rgb888());
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(false));
    ASSERT_TRUE(display->setMode(800, 600, 0)) << display->failureCode();
    EXPECT_TRUE(display->isFullscreen());
    EXPECT_EQ(display->currentMode().depth, 32);
    ASSERT_NE(display->getScreenImage(), nullptr);
    EXPECT_EQ(display->getScreenImage()->width(), 800);
    EXPECT_EQ(display->getScreenImage()->format().bitsPerPixel, 32);
    // The code stays at 17 although setMode returned true, so a nonzero code by itself does not
    // mean that the display failed.
    EXPECT_EQ(display->failureCode(), 17);
    EXPECT_EQ(gfx::memoryScreen().width, 800);
}

TEST_F(SurfaceDisplaysTest, thirtyTwoBitsFallToSixteenWhenOnlySixteenIsOffered) {
    for (gfx::SurfaceDesc& mode : gfx::machine().drivers[0].modes) {
        // A width of 1281 matches no request in this test, which takes 1024 by 768 at 32 bits off
        // the list. It is done before the devices are enumerated.
        if (mode.width == 1024 && mode.pixelFormat.bitCount == 32) mode.width = 1280 + 1;
    }
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(false));
    ASSERT_TRUE(display->setMode(1024, 768, 32));
    EXPECT_EQ(display->currentMode().depth, 16);
    EXPECT_EQ(display->getScreenImage()->format().bitsPerPixel, 16);
    // The fall-back gives way on depth, not on size: an unlisted size still fails.
    EXPECT_FALSE(display->setMode(1000, 700, 32));
}

TEST_F(SurfaceDisplaysTest, lostSurfacesAreRestoredWithOneDisplayChange) {
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(false));
    ASSERT_TRUE(display->setMode(800, 600, 32));
    ChangeCounter counter;
    ASSERT_TRUE(display->canDraw());
    EXPECT_EQ(counter.changes, 0);
    gfx::loseAllSurfaces();
    // canDraw does more than answer: it restores the lost surfaces and announces the change before
    // it returns, with no processEvents needed. Restored DirectDraw surfaces do not keep their
    // pixels, so listeners have to repaint. The next call finds nothing lost and stays silent.
    EXPECT_TRUE(display->canDraw());
    EXPECT_EQ(counter.changes, 1);
    EXPECT_TRUE(display->canDraw());
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(SurfaceDisplaysTest, littleTextureMemoryLowersTheDetailAndDepth) {
    displayManager().setChoice({true, false, false, true});
    // 6 MiB stay free for textures once the back buffer, the Z buffer and the blank texture are made.
    gfx::hooks().videoMemoryCap = (6 << 20) + 2 * 640 * 480 * 4 + 64 * 64 * 2;
    // The cap must be in place before the display allocates anything. It comes to 6291456 +
    // 2457600 + 8192 = 8757248 bytes: the 6 MiB, two 640 by 480 buffers of 4 bytes a pixel, and 64
    // by 64 texels of 2 bytes.
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(true));
    ASSERT_TRUE(display->setMode(640, 480, 32)) << display->failureCode();
    ASSERT_NE(display->d3dDevice(), nullptr);
    EXPECT_EQ(display->textureDetail(), 1);
    EXPECT_EQ(display->reduceTextureDepth(), 1);
    // With the hardware device, software drawing has a surface of its own instead of going
    // straight into the back buffer.
    EXPECT_NE(display->softwareSurface(), display->back());
    EXPECT_FALSE(display->textureFormats().empty());
    // The horizontal scale for this width is 512 / 640 = 0.8.
    EXPECT_FLOAT_EQ(display->projectionMatrix().at(0, 0), 2.0f * 256.0f / 640.0f);
}

TEST_F(SurfaceDisplaysTest, theCursorIsDrawnOnTheScreenAndTheBackBufferComesBackIntact) {
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(false));
    ASSERT_TRUE(display->setMode(800, 600, 0));
    EXPECT_TRUE(display->hasOwnCursor());
    Image* screen = display->getScreenImage();
    display->beginDraw();
    // The pattern peaks at 799 * 7 + 599 = 6192, so the cursor's white can never be mistaken for
    // it.
    for (std::int32_t y = 0; y < 600; ++y) {
        for (std::int32_t x = 0; x < 800; ++x)
            screen->setPixel(Point(x, y), Color::fromWord(0xFF000000u | (x * 7 + y)));
    }
    display->endDraw();
    Ref<Image32> picture = makeRef<Image32>(Point(8, 8));
    {
        // The lock's scope ends before the cursor is made, so the picture is no longer locked when
        // flush draws it.
        ImageLock lock(*picture);
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 8; ++x) picture->setPixel(Point(x, y), Color::fromWord(0xFFFFFFFFu));
        }
    }
    // The second point is the hot spot. With the cursor at (100, 50), the 8 by 8 picture starts at
    // (98, 48) and covers x 98 to 105 and y 48 to 55, the block checked at the end.
    Ref<Cursor> cursor = makeRef<Cursor>(Ref<Image>(picture), Point(2, 2));
    ASSERT_TRUE(display->setCursor(cursor.get()));
    display->setCursorPosition(Point(100, 50));
    Region painted;
    painted.addRect(Rect(0, 0, 800, 600));
    display->flush(painted, nullptr);
    // On the screen: the cursor at (98, 48); in the back buffer: the old pixels.
    const Rect client = display->window().getClientRect();
    EXPECT_EQ(gfx::screenPixel(client.left + 98, client.top + 48) & 0xFFFFFF, 0xFFFFFFu);
    // One pixel left of the cursor the pattern must show through: 97 * 7 + 48 = 727.
    EXPECT_EQ(gfx::screenPixel(client.left + 97, client.top + 48) & 0xFFFFFF, 97u * 7 + 48);
    // These reads happen outside beginDraw and endDraw, so the screen image is locked for them.
    ImageLock lock(*screen);
    for (std::int32_t y = 48; y < 56; ++y) {
        for (std::int32_t x = 98; x < 106; ++x) {
            ASSERT_EQ(screen->getPixel(Point(x, y)).word() & 0xFFFFFF, static_cast<std::uint32_t>(x * 7 + y));
        }
    }
}

TEST_F(SurfaceDisplaysTest, aHardwareWindowFlushCopiesThePaintedPartOfTheSoftwareSurfaceToTheClientArea) {
    displayManager().setChoice({true, false, false, true});
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(true));
    ASSERT_TRUE(display->setMode(640, 480, 0)) << display->failureCode();
    ASSERT_NE(display->softwareSurface(), display->back());
    Image* screen = display->getScreenImage();
    display->beginDraw();
    // With the painted rectangle ending at 10, (9, 9) is the last pixel inside and (10, 9) the
    // first outside. All three are drawn green, so a black (10, 9) on screen proves that flush
    // kept to the region.
    for (const Point p : {Point(5, 7), Point(9, 9), Point(10, 9)}) screen->setPixel(p, Color::fromWord(0xFF00FF00u));
    display->endDraw();
    Region painted;
    painted.addRect(Rect(0, 0, 10, 10));
    painted.addRect(Rect(630, 470, 700, 500));  // past the surface: clipped
    display->flush(painted, nullptr);
    const Rect client = display->window().getClientRect();
    // With the client area at the screen's origin, a flush that ignored the window's position
    // would pass unnoticed.
    ASSERT_NE(client.left + client.top, 0);
    auto shown = [&](std::int32_t x, std::int32_t y) {
        return gfx::screenPixel(client.left + x, client.top + y) & 0xFFFFFF;
    };
    EXPECT_EQ(shown(5, 7), 0x00FF00u);
    EXPECT_EQ(shown(9, 9), 0x00FF00u);
    EXPECT_EQ(shown(10, 9), 0u) << "not painted";
}

TEST_F(SurfaceDisplaysTest, theWindowShowsTheFlushedFrameAtItsNextPoll) {
    Ref<DD7Display> display = makeRef<DD7Display>(dd7Device(false));
    ASSERT_TRUE(display->setMode(800, 600, 0));
    Image* screen = display->getScreenImage();
    display->beginDraw();
    screen->setPixel(Point(3, 2), Color::fromWord(0xFF123456u));
    display->endDraw();
    Region painted;
    painted.addRect(Rect(0, 0, 10, 10));
    display->flush(painted, nullptr);
    platform::HeadlessWindow* native = headless(display->window());
    ASSERT_NE(native, nullptr);
    // flush has already updated the emulated screen, but the native window presents it only when
    // polled. The baseline keeps earlier presents out of the count.
    const int before = native->presentCount();
    eventManager().processEvents();
    EXPECT_EQ(native->presentCount(), before + 1);
    ASSERT_EQ(native->screenWidth(), 800);
    EXPECT_EQ(native->screen()[2 * 800 + 3], 0x00123456u);
    eventManager().processEvents();
    EXPECT_EQ(native->presentCount(), before + 1) << "nothing changed, nothing presented";
    display->destroy();
    // The screen outlives the display, so destroy has to detach the viewer from it.
    EXPECT_EQ(gfx::screenViewer(), nullptr);
}

// ---- DirectDraw 3 --------------------------------------------------------------------

class DD3DisplayTest : public DisplayFixture {
protected:
    // Enumerates on each call, and each test calls it once. Takes the first device listed, or null
    // when there is none.
    DD3DisplayDevice* device() {
        std::int32_t registered = 0;
        enumerateDD3Devices(displayManager(), registered);
        std::vector<DisplayDevice*> devices;
        displayManager().listDevices(devices);
        return devices.empty() ? nullptr : static_cast<DD3DisplayDevice*>(devices[0]);
    }
};

TEST_F(DD3DisplayTest, aMissingModeWarnsWithoutFallBack) {
    // Leaves a single 16-bit mode, so 32 bits cannot be found. The DirectDraw 7 display would drop
    // to 16 bits here; this one warns, fails and has no native window.
    gfx::machine().drivers[0].modes = {gfx::modeDesc(800, 600, gfx::PixelFormat::rgb565())};
    Ref<DD3Display> display = makeRef<DD3Display>(device());
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(display->setMode(800, 600, 32));
    EXPECT_TRUE(warnings.contains("Couldn't find mode: 800,600 : 32"));
    EXPECT_EQ(display->getScreenImage(), nullptr);
    EXPECT_FALSE(display->window().hasNativeWindow());
}

TEST_F(DD3DisplayTest, depthZeroOpensAResizableWindowOfTheSize) {
    Ref<DD3Display> display = makeRef<DD3Display>(device());
    ASSERT_TRUE(display->setMode(640, 480, 0));
    EXPECT_EQ(display->window().kind(), Win32Window::kResizable);
    EXPECT_FALSE(display->isFullscreen());
    EXPECT_FALSE(display->isPageFlipping());
    EXPECT_EQ(display->getScreenImage()->width(), 640);
    EXPECT_EQ(display->getScreenImage()->height(), 480);
    EXPECT_EQ(display->getScreenImage()->className(), String("DDImage32"));
    // The size asked for is that of the client area, not of the window with its frame.
    EXPECT_EQ(display->window().getClientRect().right - display->window().getClientRect().left, 640);
}

TEST_F(DD3DisplayTest, aWindowedFlushShowsTheBackBufferAtTheClientArea) {
    Ref<DD3Display> display = makeRef<DD3Display>(device());
    ASSERT_TRUE(display->setMode(640, 480, 0));
    display->beginDraw();
    display->getScreenImage()->setPixel(Point(5, 7), Color::fromWord(0xFF00FF00u));
    display->getScreenImage()->setPixel(Point(20, 15), Color::fromWord(0xFF0000FFu));
    display->endDraw();
    Region painted;
    painted.addRect(Rect(0, 0, 10, 10));
    display->flush(painted, nullptr);
    const Rect client = display->window().getClientRect();
    EXPECT_EQ(gfx::screenPixel(client.left + 5, client.top + 7) & 0xFFFFFF, 0x00FF00u);
    // Outside the painted rectangle and still shown: this windowed flush is not limited to the
    // region, unlike that of the DirectDraw 7 hardware window.
    EXPECT_EQ(gfx::screenPixel(client.left + 20, client.top + 15) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(gfx::screenPixel(client.left + 4, client.top + 7) & 0xFFFFFF, 0u);
}

TEST_F(DD3DisplayTest, fullScreenFlipsAndRestoresLostSurfaces) {
    Ref<DD3Display> display = makeRef<DD3Display>(device());
    ASSERT_TRUE(display->setMode(800, 600, 16));
    EXPECT_TRUE(display->isFullscreen());
    EXPECT_TRUE(display->isPageFlipping());
    ChangeCounter counter;
    gfx::loseAllSurfaces();
    // As with DirectDraw 7, asking whether drawing is possible restores the surfaces and announces
    // one change. Drawing and flipping must work again afterwards.
    EXPECT_TRUE(display->canDraw());
    EXPECT_EQ(counter.changes, 1);
    display->beginDraw();
    display->getScreenImage()->setPixel(Point(5, 5), Color::fromWord(0xFFFF0000u));
    display->endDraw();
    Region painted;
    painted.addRect(Rect(0, 0, 10, 10));
    display->flush(painted, nullptr);
    EXPECT_EQ(gfx::screenPixel(5, 5) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
