/*
 * Drives the graphics layer through its public interface and checks pixels, error codes and change
 * reports against values worked out by hand. Each test runs between two resets of the global
 * state, so hooks, listeners and modes set in one do not reach the next. Most pixel checks go
 * through the fixture's helpers, which fill and lock single pixels and so exercise blt and lock as
 * well. One longer test compares random operations with a plain array model.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/Gfx.h"

namespace gfx = platform::gfx;

namespace {

class GfxTest : public ::testing::Test {
protected:
    // Resetting before as well as after protects a test from state that code outside this fixture
    // may have left.
    void SetUp() override { gfx::resetForTests(); }
    // Hooks and listeners may capture a test's locals by reference, so they are dropped before
    // another test starts.
    void TearDown() override { gfx::resetForTests(); }

    // EXPECT and not ASSERT, because gtest's fatal checks work only in functions that return void.
    std::shared_ptr<gfx::DirectDraw> open(gfx::Level level = gfx::Level::DirectDraw7) {
        std::shared_ptr<gfx::DirectDraw> dd;
        EXPECT_EQ(gfx::createDirectDraw(nullptr, level, dd), gfx::kOk);
        return dd;
    }

    // Without a format the pixel format flag stays off, and the surface takes the format of the
    // current screen.
    static gfx::SurfaceDesc offscreen(std::int32_t w, std::int32_t h, const gfx::PixelFormat* format = nullptr,
                                      std::uint32_t caps = gfx::kCapsOffscreenPlain) {
        gfx::SurfaceDesc d;
        d.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | (format ? gfx::kSdPixelFormat : 0);
        d.width = w;
        d.height = h;
        d.caps = caps;
        if (format) d.pixelFormat = *format;
        return d;
    }

    // The value is raw, already in the surface's own format: red is 0xF800 on a 5-6-5 surface. A
    // fatal failure here leaves only this helper, not the calling test.
    static void fillPixel(gfx::Surface& s, std::int32_t x, std::int32_t y, std::uint32_t raw) {
        const gfx::Rect r{x, y, x + 1, y + 1};
        ASSERT_EQ(s.blt(&r, nullptr, nullptr, gfx::kBltColorFill | gfx::kBltWait, raw), gfx::kOk);
    }

    // Returns the stored bits without conversion. The lock is not read-only, so each call also
    // gives the surface a new stamp and writes its pending fills.
    static std::uint32_t readPixel(gfx::Surface& s, std::int32_t x, std::int32_t y) {
        gfx::LockedArea area;
        const gfx::Rect r{x, y, x + 1, y + 1};
        EXPECT_EQ(s.lock(&r, gfx::kLockWait, area), gfx::kOk);
        std::uint32_t v = 0;
        const std::int32_t bytes = gfx::bytesPerPixel(s.kind());
        // Bytes are joined lowest first: 0x00 then 0xF8 gives 0xF800. This serves pixels of any
        // byte count.
        for (std::int32_t i = 0; i < bytes; ++i) v |= std::uint32_t{area.bits[i]} << (8 * i);
        EXPECT_EQ(s.unlock(), gfx::kOk);
        return v;
    }
};

TEST_F(GfxTest, pixelKindsRoundTripTheirChannels) {
    struct Case {
        gfx::PixelFormat format;
        gfx::PixelKind kind;
        std::uint32_t argb;
        std::uint32_t packed;
        std::uint32_t unpacked;
    };
    // Packing drops low bits and unpacking widens them again, so unpacked differs from argb. In
    // 5-6-5, green 0x80 becomes 0x20 and returns as 0x82, and blue 0x40 becomes 8 and returns as
    // 0x42. Formats without alpha come back with 0xFF there.
    const Case cases[] = {
        {gfx::PixelFormat::rgb565(), gfx::PixelKind::Rgb565, 0x80FF8040, 0xFC08, 0xFFFF8242},
        {gfx::PixelFormat::rgb555(), gfx::PixelKind::Rgb555, 0x00FF8040, 0x7E08, 0xFFFF8442},
        {gfx::PixelFormat::argb1555(), gfx::PixelKind::Argb1555, 0x80FF8040, 0xFE08, 0xFFFF8442},
        {gfx::PixelFormat::argb4444(), gfx::PixelKind::Argb4444, 0x80FF8040, 0x8F84, 0x88FF8844},
        {gfx::PixelFormat::xrgb8888(), gfx::PixelKind::Xrgb8888, 0x12345678, 0x345678, 0xFF345678},
        {gfx::PixelFormat::argb8888(), gfx::PixelKind::Argb8888, 0x12345678, 0x12345678, 0x12345678},
        {gfx::PixelFormat::rgb888(), gfx::PixelKind::Rgb888, 0x12345678, 0x345678, 0xFF345678},
    };
    for (const Case& c : cases) {
        // Adds the kind to a failure message, as the lines below are the same for each case.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(gfx::kindOf(c.format), c.kind);
        EXPECT_EQ(gfx::packPixel(c.kind, c.argb), c.packed);
        EXPECT_EQ(gfx::unpackPixel(c.kind, c.packed), c.unpacked);
    }
    // A palette index carries no channels, so the format has no kind to convert with.
    EXPECT_EQ(gfx::kindOf(gfx::PixelFormat::palette8()), gfx::PixelKind::Unknown);
    EXPECT_EQ(gfx::kindOf(gfx::PixelFormat::zBuffer24()), gfx::PixelKind::Z24);
}

TEST_F(GfxTest, convertRowFast565PathMatchesTheGenericOne) {
    std::vector<std::uint8_t> source(2 * 256);
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 repeats the byte, so i = 1 gives 0x0101 and i = 255 gives 0xFFFF. The
        // 256 values spread over the whole 16-bit range.
        const std::uint16_t v = static_cast<std::uint16_t>(i * 257);
        // The low byte comes first, as in the pixel buffers.
        source[2 * i] = static_cast<std::uint8_t>(v);
        source[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::vector<std::uint8_t> fast(4 * 256);
    gfx::convertRow(gfx::PixelKind::Rgb565, source.data(), gfx::PixelKind::Argb8888, fast.data(), 256);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t expected = gfx::unpackPixel(gfx::PixelKind::Rgb565, static_cast<std::uint32_t>(i * 257));
        std::uint32_t got;
        // memcpy reads the four bytes as one number without an alignment or aliasing problem.
        std::memcpy(&got, fast.data() + 4 * i, 4);
        ASSERT_EQ(got, expected) << i;
    }
}

TEST_F(GfxTest, enumerationListsTheSyntheticDriverAndItsModes) {
    std::vector<gfx::DriverInfo> drivers;
    ASSERT_EQ(gfx::enumerateDrivers(drivers), gfx::kOk);
    ASSERT_EQ(drivers.size(), 1u);
    // The null identifier marks the default driver, the one createDirectDraw opens when given
    // nullptr.
    EXPECT_TRUE(drivers[0].guid.isNull());
    auto dd = open();
    gfx::DeviceIdentifier id;
    EXPECT_EQ(dd->getDeviceIdentifier(id), gfx::kOk);
    EXPECT_FALSE(id.description.empty());
    gfx::DriverCaps caps;
    EXPECT_EQ(dd->getCaps(&caps, nullptr), gfx::kOk);
    EXPECT_TRUE(caps.caps2 & gfx::kCaps2CanRenderWindowed);
    int modes = 0, stopAfter = 0;
    // The comma makes the callback count and then return true, which asks for the next mode.
    dd->enumDisplayModes([&](const gfx::SurfaceDesc&) { return ++modes, true; });
    // Five sizes in each of three formats, as standardModes builds them.
    EXPECT_EQ(modes, 15);
    // The first call compares 1 < 2 and goes on, the second 2 < 2 and stops, so the callback runs
    // exactly twice.
    dd->enumDisplayModes([&](const gfx::SurfaceDesc&) { return ++stopAfter < 2; });
    EXPECT_EQ(stopAfter, 2);
}

TEST_F(GfxTest, hooksRefuseTheLibraryLevelsAndEntryPoints) {
    std::shared_ptr<gfx::DirectDraw> dd;
    // Only level 7 is refused, so the success at level 3 shows that the hook is asked for each
    // level.
    gfx::hooks().refuseLevel = [](gfx::Level level, const gfx::Guid&) { return level == gfx::Level::DirectDraw7; };
    EXPECT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw7, dd), gfx::kErrNoInterface);
    EXPECT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw3, dd), gfx::kOk);
    EXPECT_EQ(dd->level(), gfx::Level::DirectDraw3);
    // Only the named entry point disappears; the other one must still be found.
    gfx::hooks().missingEntryPoints = {"DirectDrawCreateEx"};
    EXPECT_FALSE(gfx::hasEntryPoint("DirectDrawCreateEx"));
    EXPECT_TRUE(gfx::hasEntryPoint("DirectDrawEnumerateExA"));
    gfx::hooks().libraryMissing = true;
    std::vector<gfx::DriverInfo> drivers;
    EXPECT_EQ(gfx::enumerateDrivers(drivers), gfx::kErrNotFound);
    EXPECT_EQ(gfx::createDirectDraw(nullptr, gfx::Level::DirectDraw3, dd), gfx::kErrNotFound);
    // One byte that is not 0 makes an identifier that matches no driver in the list.
    gfx::Guid other;
    other.bytes[0] = 1;
    // The library has to be back, or the next line would get the same error code for the wrong
    // reason.
    gfx::hooks().libraryMissing = false;
    EXPECT_EQ(gfx::createDirectDraw(&other, gfx::Level::DirectDraw3, dd), gfx::kErrNotFound);
}

TEST_F(GfxTest, fullScreenModeRemakesTheScreenAndReleaseGivesTheDesktopBack) {
    auto dd = open();
    // A mode change needs the exclusive level first, even for a size and depth that are listed.
    EXPECT_EQ(dd->setDisplayMode(640, 480, 16), gfx::kErrNoExclusiveMode);
    // Full screen without the exclusive flag is refused as a combination.
    EXPECT_EQ(dd->setCooperativeLevel(1, gfx::kCoopFullscreen), gfx::kErrInvalidParams);
    ASSERT_EQ(dd->setCooperativeLevel(1, gfx::kCoopFullscreen | gfx::kCoopExclusive | gfx::kCoopFpuSetup), gfx::kOk);
    // 641 is not among the listed widths.
    EXPECT_EQ(dd->setDisplayMode(641, 480, 16), gfx::kErrInvalidMode);
    // 8 bits are listed among the modes but cannot be set, and the error differs from that of an
    // unknown size.
    EXPECT_EQ(dd->setDisplayMode(640, 480, 8), gfx::kErrUnsupported);
    // 800 x 600 at 16 bits is a listed mode, so the refusal can only come from the hook.
    gfx::hooks().refuseMode = [](std::int32_t w, std::int32_t, std::int32_t) { return w == 800; };
    EXPECT_EQ(dd->setDisplayMode(800, 600, 16), gfx::kErrInvalidMode);
    ASSERT_EQ(dd->setDisplayMode(640, 480, 16), gfx::kOk);
    EXPECT_EQ(gfx::memoryScreen().width, 640);
    EXPECT_EQ(gfx::memoryScreen().format, gfx::PixelFormat::rgb565());
    // Dropping the last reference ends the full-screen mode, and the 1024-wide, 32-bit desktop
    // returns.
    dd.reset();
    EXPECT_EQ(gfx::memoryScreen().width, 1024);
    EXPECT_EQ(gfx::memoryScreen().format, gfx::PixelFormat::xrgb8888());
}

TEST_F(GfxTest, primaryIsAViewOnTheMemoryScreenAndClipsToTheWindow) {
    auto dd = open();
    ASSERT_EQ(dd->setCooperativeLevel(7, gfx::kCoopNormal), gfx::kOk);
    std::shared_ptr<gfx::Surface> primary, back;
    gfx::SurfaceDesc pd;
    // Only the caps are given: a primary takes its size and format from the screen.
    pd.flags = gfx::kSdCaps;
    pd.caps = gfx::kCapsPrimarySurface | gfx::kCapsVideoMemory;
    ASSERT_EQ(dd->createSurface(pd, primary), gfx::kOk);
    EXPECT_EQ(primary->width(), 1024);
    ASSERT_EQ(dd->createSurface(offscreen(100, 50, nullptr, gfx::kCapsVideoMemory), back), gfx::kOk);
    // No format was asked for, so the surface follows the 32-bit desktop.
    EXPECT_EQ(back->kind(), gfx::PixelKind::Xrgb8888);
    ASSERT_EQ(back->blt(nullptr, nullptr, nullptr, gfx::kBltColorFill, 0x00112233), gfx::kOk);

    std::vector<gfx::Rect> presented;
    // Set after the fill of the back surface, though that fill would not be reported anyway, as
    // only a primary reports changes.
    gfx::setPresentListener([&](const gfx::Rect& r) { presented.push_back(r); });
    // Only window 7 is known, the number the clipper gets below.
    gfx::setWindowRectSource([](std::uintptr_t window, gfx::Rect& out) {
        if (window != 7) return false;
        out = {10, 20, 60, 45};  // a 50 x 25 client area
        return true;
    });
    std::shared_ptr<gfx::Clipper> clipper;
    ASSERT_EQ(dd->createClipper(clipper), gfx::kOk);
    clipper->setWindow(7);
    primary->setClipper(clipper);
    // 100 x 50, the same size as the back surface, so the blit clips but does not stretch.
    const gfx::Rect target{10, 20, 110, 70};
    ASSERT_EQ(primary->blt(&target, back.get(), nullptr, gfx::kBltWait), gfx::kOk);
    // Right and bottom edges are exclusive. For the window {10, 20, 60, 45}, (59, 44) is the last
    // pixel painted, while column 60 and row 45 keep the black of the screen.
    EXPECT_EQ(gfx::screenPixel(10, 20), 0xFF112233u);
    EXPECT_EQ(gfx::screenPixel(59, 44), 0xFF112233u);
    EXPECT_EQ(gfx::screenPixel(60, 44), 0xFF000000u);
    EXPECT_EQ(gfx::screenPixel(59, 45), 0xFF000000u);
    // One blit gives one report, and it holds the clipped rectangle rather than the requested one.
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], (gfx::Rect{10, 20, 60, 45}));
}

TEST_F(GfxTest, bltConvertsStretchesAndCopiesOverlapsSafely) {
    auto dd = open();
    ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
    const gfx::PixelFormat f565 = gfx::PixelFormat::rgb565();
    std::shared_ptr<gfx::Surface> small, big;
    ASSERT_EQ(dd->createSurface(offscreen(2, 1, &f565), small), gfx::kOk);
    ASSERT_EQ(dd->createSurface(offscreen(4, 2), big), gfx::kOk);
    // In 5-6-5, 0xF800 is full red and 0x001F full blue.
    fillPixel(*small, 0, 0, 0xF800);
    fillPixel(*small, 1, 0, 0x001F);
    // Stretches 2 x 1 to 4 x 2 and converts to 32 bits in the same call. Columns 0 and 1 read
    // source pixel 0, columns 2 and 3 pixel 1, and both rows read row 0.
    ASSERT_EQ(big->blt(nullptr, small.get(), nullptr, gfx::kBltWait), gfx::kOk);
    for (std::int32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(readPixel(*big, 0, y), 0xFF0000u);
        EXPECT_EQ(readPixel(*big, 1, y), 0xFF0000u);
        EXPECT_EQ(readPixel(*big, 2, y), 0x0000FFu);
        EXPECT_EQ(readPixel(*big, 3, y), 0x0000FFu);
    }
    // Overlapping copy within one surface: shift the row right by one.
    const gfx::Rect from{0, 0, 3, 1};
    // The row is red, red, blue, blue, and its first three pixels move right by one. A plain
    // left-to-right copy in place would overwrite the blue at 2 before reading it and leave red at
    // 3; the copy of the source keeps it blue.
    ASSERT_EQ(big->bltFast(1, 0, big.get(), &from, gfx::kBltFastWait), gfx::kOk);
    EXPECT_EQ(readPixel(*big, 1, 0), 0xFF0000u);
    EXPECT_EQ(readPixel(*big, 2, 0), 0xFF0000u);
    EXPECT_EQ(readPixel(*big, 3, 0), 0x0000FFu);
    // bltFast does not clip; a source outside its surface is refused.
    EXPECT_EQ(big->bltFast(2, 0, big.get(), &from, 0), gfx::kErrInvalidParams);
    // Five pixels wide on a surface of four. The source is refused and not clipped, unlike a
    // target.
    const gfx::Rect outside{0, 0, 5, 1};
    EXPECT_EQ(big->blt(nullptr, big.get(), &outside, 0), gfx::kErrInvalidParams);
}

TEST_F(GfxTest, lockingGuardsAndLostSurfacesRestoreEmpty) {
    auto dd = open();
    ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
    std::shared_ptr<gfx::Surface> s;
    ASSERT_EQ(dd->createSurface(offscreen(8, 8), s), gfx::kOk);
    gfx::LockedArea area;
    // The right edge 9 goes past the width of 8, so the whole lock is refused.
    const gfx::Rect bad{4, 4, 9, 5};
    EXPECT_EQ(s->lock(&bad, 0, area), gfx::kErrInvalidParams);
    ASSERT_EQ(s->lock(nullptr, 0, area), gfx::kOk);
    // 8 pixels of 4 bytes.
    EXPECT_EQ(area.pitch, 32);
    // A second lock is refused even though it comes from the same thread and asks for the same
    // area.
    EXPECT_EQ(s->lock(nullptr, 0, area), gfx::kErrSurfaceBusy);
    EXPECT_EQ(s->blt(nullptr, nullptr, nullptr, gfx::kBltColorFill, 1), gfx::kErrSurfaceBusy);
    EXPECT_EQ(s->unlock(), gfx::kOk);
    // The first unlock ended the only lock, so the second has nothing to end.
    EXPECT_EQ(s->unlock(), gfx::kErrNotLocked);
    // Leaves a mark that has to be gone after the restore.
    fillPixel(*s, 3, 3, 0x123456);

    gfx::loseAllSurfaces();
    EXPECT_TRUE(s->isLost());
    EXPECT_EQ(s->lock(nullptr, 0, area), gfx::kErrSurfaceLost);
    // While the hook refuses, the surface stays lost, and restoreAllSurfaces passes the error on.
    gfx::hooks().refuseRestore = true;
    EXPECT_EQ(dd->restoreAllSurfaces(), gfx::kErrRefused);
    gfx::hooks().refuseRestore = false;
    EXPECT_EQ(dd->restoreAllSurfaces(), gfx::kOk);
    EXPECT_FALSE(s->isLost());
    // The mark at (3, 3) reads 0, since a restored surface is cleared.
    EXPECT_EQ(readPixel(*s, 3, 3), 0u);
}

TEST_F(GfxTest, pendingFillsReachEveryWayToThePixels) {
    // Random fills left pending, blit fills, locks, copies out and raw access
    // against a plain picture written at once: every way to the pixels sees
    // the same bytes, and a pending fill is reported only where it holds.
    auto dd = open();
    ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
    // Small odd sizes make random rectangles overlap often and keep rows from having round
    // lengths.
    constexpr std::int32_t kW = 13, kH = 9;
    // A fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::uint32_t seed = 77;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % n;
    };
    const auto randomRect = [&] {
        const auto l = static_cast<std::int32_t>(next(kW)), t = static_cast<std::int32_t>(next(kH));
        // Neither empty nor outside: with l = 12 the width part is next(1) = 0, so the right edge
        // is 13, exactly kW.
        return gfx::Rect{l, t, l + 1 + static_cast<std::int32_t>(next(static_cast<std::uint32_t>(kW - l))),
                         t + 1 + static_cast<std::int32_t>(next(static_cast<std::uint32_t>(kH - t)))};
    };
    for (const gfx::PixelFormat format : {gfx::PixelFormat::zBuffer24(), gfx::PixelFormat::zBuffer16()}) {
        std::shared_ptr<gfx::Surface> s, copy;
        ASSERT_EQ(dd->createSurface(offscreen(kW, kH, &format, gfx::kCapsZBuffer), s), gfx::kOk);
        ASSERT_EQ(dd->createSurface(offscreen(kW, kH, &format, gfx::kCapsZBuffer), copy), gfx::kOk);
        // Bits above the depth width are not compared, so the model keeps only those that a pixel
        // of this kind holds.
        const std::uint32_t mask = s->kind() == gfx::PixelKind::Z16 ? 0xFFFFu : 0xFFFFFFu;
        std::vector<std::uint32_t> model(kW * kH, 0);
        const auto fillModel = [&](const gfx::Rect& r, std::uint32_t value) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                for (std::int32_t x = r.left; x < r.right; ++x) model[y * kW + x] = value & mask;
            }
        };
        for (int step = 0; step < 3000; ++step) {
            // Taken before the step, so that each branch can tell whether its operation changed
            // the stamp.
            const std::uint64_t stampBefore = s->contentStamp();
            // One roll picks the operation: 45 in 100 queue a fill, 10 fill by blit, 20 ask about
            // pending fills, 10 lock, 10 copy out, 3 use raw access and 2 lose the surface.
            const std::uint32_t roll = next(100);
            if (roll < 45) {
                const gfx::Rect r = randomRect();
                // One fill in four uses the value 7, so neighbouring fills often agree and the
                // search meets equal values from different fills.
                const std::uint32_t value = next(4) == 0 ? 7 : next(1u << 24) & mask;
                s->fillLater(r, value);
                fillModel(r, value);
                // The stamp must move when the fill is queued, not when it is written.
                EXPECT_NE(s->contentStamp(), stampBefore);
            } else if (roll < 55) {
                const gfx::Rect r = randomRect();
                const std::uint32_t value = next(1u << 24) & mask;
                ASSERT_EQ(s->blt(&r, nullptr, nullptr, gfx::kBltColorFill, value), gfx::kOk);
                fillModel(r, value);
                EXPECT_NE(s->contentStamp(), stampBefore);
            } else if (roll < 75) {
                const gfx::Rect r = randomRect();
                std::uint32_t value = 0;
                // Only a positive answer is checked. False is allowed even where the model happens
                // to be uniform, because the query knows just the queued fills.
                if (s->pendingFillOver(r, value)) {
                    for (std::int32_t y = r.top; y < r.bottom; ++y) {
                        for (std::int32_t x = r.left; x < r.right; ++x)
                            ASSERT_EQ(model[y * kW + x], value) << "step " << step << " at " << x << ", " << y;
                    }
                }
                // Asking must not count as a change.
                EXPECT_EQ(s->contentStamp(), stampBefore);
            } else if (roll < 85) {
                // A read-only lock sees every fill and changes nothing.
                const gfx::Rect r = randomRect();
                gfx::LockedArea area;
                ASSERT_EQ(s->lock(&r, gfx::kLockReadOnly, area), gfx::kOk);
                // A fill made while locked is seen through the lock at once.
                const gfx::Rect inner{r.left, r.top, r.left + 1, r.top + 1};
                // About one lock in three gets a fill of its top left pixel. fillLater writes at
                // once while the surface is locked, so area.bits shows the 5 without a new lock.
                if (next(3) == 0) {
                    s->fillLater(inner, 5);
                    fillModel(inner, 5);
                }
                // Rows step by the surface's pitch, since bits points into the surface at the
                // corner of r.
                for (std::int32_t y = 0; y < r.height(); ++y) {
                    for (std::int32_t x = 0; x < r.width(); ++x) {
                        std::uint32_t v = 0;
                        for (std::int32_t i = 0; i < gfx::bytesPerPixel(s->kind()); ++i)
                            v |= std::uint32_t{area.bits[y * area.pitch + x * gfx::bytesPerPixel(s->kind()) + i]}
                                 << (8 * i);
                        ASSERT_EQ(v, model[(r.top + y) * kW + r.left + x]) << "step " << step;
                    }
                }
                ASSERT_EQ(s->unlock(), gfx::kOk);
            } else if (roll < 95) {
                // s is the source here, so its queued fills must be written before its rows are
                // read.
                ASSERT_EQ(copy->blt(nullptr, s.get(), nullptr, 0), gfx::kOk);
                for (std::int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(readPixel(*copy, i % kW, i / kW), model[i]);
            } else if (roll < 98) {
                // Pending fills must be in place by the time the pointer is returned.
                const std::uint8_t* raw = s->rawPixels();
                ASSERT_NE(raw, nullptr);
                const std::int32_t bytes = gfx::bytesPerPixel(s->kind());
                for (std::int32_t i = 0; i < kW * kH; ++i) {
                    std::uint32_t v = 0;
                    for (std::int32_t b = 0; b < bytes; ++b)
                        v |= std::uint32_t{raw[(i / kW) * s->rawPitch() + (i % kW) * bytes + b]} << (8 * b);
                    ASSERT_EQ(v, model[i]) << "step " << step;
                }
            } else {
                // Lost and restored: empty, pending fills and all.
                gfx::loseAllSurfaces();
                // The surface is lost at this moment, so the fill is dropped; a 9 turning up later
                // would fail against the cleared model.
                s->fillLater(randomRect(), 9);
                // Restores both surfaces, as both were lost; the copy is needed again by later
                // steps.
                ASSERT_EQ(dd->restoreAllSurfaces(), gfx::kOk);
                std::fill(model.begin(), model.end(), 0u);
            }
        }
        // A last full comparison, since the steps may end with fills still queued.
        for (std::int32_t i = 0; i < kW * kH; ++i) EXPECT_EQ(readPixel(*s, i % kW, i / kW), model[i]);
    }
}

TEST_F(GfxTest, primaryIsLostWhenTheModeChangesUnderIt) {
    auto windowed = open();
    ASSERT_EQ(windowed->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
    gfx::SurfaceDesc pd;
    pd.flags = gfx::kSdCaps;
    pd.caps = gfx::kCapsPrimarySurface;
    std::shared_ptr<gfx::Surface> primary;
    ASSERT_EQ(windowed->createSurface(pd, primary), gfx::kOk);
    {
        // A second object changes the mode while the first one's primary is still alive.
        auto full = open();
        ASSERT_EQ(full->setCooperativeLevel(0, gfx::kCoopFullscreen | gfx::kCoopExclusive), gfx::kOk);
        ASSERT_EQ(full->setDisplayMode(800, 600, 32), gfx::kOk);
        // The screen was made anew, so the generation the primary recorded no longer matches.
        EXPECT_TRUE(primary->isLost());
        // The screen is now 800 x 600 and the primary is described as 1024 wide, so it cannot come
        // back yet.
        EXPECT_EQ(primary->restore(), gfx::kErrWrongMode);
    }
    // The inner scope has ended and the desktop mode is back. The primary still has to be
    // restored, because returning to the old size made yet another screen.
    EXPECT_EQ(primary->restore(), gfx::kOk);
    EXPECT_FALSE(primary->isLost());
}

TEST_F(GfxTest, flipChainAndZBufferAttachment) {
    auto dd = open();
    ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopFullscreen | gfx::kCoopExclusive), gfx::kOk);
    ASSERT_EQ(dd->setDisplayMode(640, 480, 16), gfx::kOk);
    gfx::SurfaceDesc pd;
    pd.flags = gfx::kSdCaps | gfx::kSdBackBufferCount;
    pd.caps = gfx::kCapsPrimarySurface | gfx::kCapsFlip | gfx::kCapsComplex | gfx::kCapsVideoMemory;
    // The flip chain is one primary plus this one back buffer, made in the same call.
    pd.backBufferCount = 1;
    std::shared_ptr<gfx::Surface> primary, back, z, other;
    ASSERT_EQ(dd->createSurface(pd, primary), gfx::kOk);
    // The back buffer is reached only through the primary, by asking for its capability bit.
    ASSERT_EQ(primary->getAttachedSurface(gfx::kCapsBackBuffer, back), gfx::kOk);
    EXPECT_EQ(back->width(), 640);
    // Size and format follow the 16-bit mode, not the 32-bit desktop.
    EXPECT_EQ(back->kind(), gfx::PixelKind::Rgb565);
    const gfx::PixelFormat zf = gfx::PixelFormat::zBuffer24();
    // A depth format needs the depth capability as well; a plain offscreen surface with it is
    // refused.
    EXPECT_EQ(dd->createSurface(offscreen(640, 480, &zf), z), gfx::kErrInvalidPixelFormat);
    ASSERT_EQ(dd->createSurface(offscreen(640, 480, &zf, gfx::kCapsZBuffer), z), gfx::kOk);
    ASSERT_EQ(dd->createSurface(offscreen(320, 480, &zf, gfx::kCapsZBuffer), other), gfx::kOk);
    // 320 is not the back buffer's width of 640, so the size check answers.
    EXPECT_EQ(back->addAttachedSurface(other), gfx::kErrInvalidParams);
    ASSERT_EQ(back->addAttachedSurface(z), gfx::kOk);
    // The very same object comes back, not a copy.
    EXPECT_EQ(back->attachedZBuffer(), z);
}

TEST_F(GfxTest, videoMemoryCapSendsSurfacesToSystemMemoryOrRefusesThem) {
    auto dd = open();
    ASSERT_EQ(dd->setCooperativeLevel(0, gfx::kCoopNormal), gfx::kOk);
    // 6 << 20 is 6 MiB, room for one 4 MiB surface but not for two.
    gfx::hooks().videoMemoryCap = 6 << 20;
    std::uint32_t total = 0, free = 0;
    dd->getAvailableVidMem(gfx::kCapsTexture, &total, &free);
    EXPECT_EQ(total, 6u << 20);
    EXPECT_EQ(free, 6u << 20);
    std::shared_ptr<gfx::Surface> a, b, c;
    ASSERT_EQ(dd->createSurface(offscreen(1024, 1024, nullptr, gfx::kCapsVideoMemory), a), gfx::kOk);  // 4 MiB
    dd->getAvailableVidMem(0, &total, &free);
    EXPECT_EQ(free, 2u << 20);
    // Video memory was asked for by name and only 2 MiB are left, so the call fails instead of
    // moving the surface elsewhere.
    EXPECT_EQ(dd->createSurface(offscreen(1024, 1024, nullptr, gfx::kCapsVideoMemory), b), gfx::kErrOutOfVideoMemory);
    // The same size without a wish for a kind of memory succeeds by going to system memory.
    ASSERT_EQ(dd->createSurface(offscreen(1024, 1024), c), gfx::kOk);
    gfx::SurfaceDesc desc;
    c->getSurfaceDesc(desc);
    EXPECT_TRUE(desc.caps & gfx::kCapsSystemMemory);
    a.reset();
    dd->getAvailableVidMem(0, &total, &free);
    // All 6 MiB are free again though c is still alive, which shows that a surface in system
    // memory is not charged.
    EXPECT_EQ(free, 6u << 20);
    // Only a width of 3 is refused, and the 3 x 3 surface would easily fit, so the error must come
    // from the hook.
    gfx::hooks().refuseSurface = [](const gfx::SurfaceDesc& d) { return d.width == 3; };
    EXPECT_EQ(dd->createSurface(offscreen(3, 3), b), gfx::kErrRefused);
}

TEST_F(GfxTest, desktopProbeAnswersByDesktopFormat) {
    struct Case {
        gfx::PixelFormat format;
        std::uint32_t answer;
    };
    // The same grey 0x080808 is written each time. Five bits lose it, six bits keep a green of 1
    // that reads back as 8, and 32 bits keep it whole.
    const Case cases[] = {{gfx::PixelFormat::rgb555(), 0x000000},
                          {gfx::PixelFormat::rgb565(), 0x000800},
                          {gfx::PixelFormat::xrgb8888(), 0x080808}};
    for (const Case& c : cases) {
        gfx::machine().desktopFormat = c.format;
        // The new format reaches the screen only through this call.
        gfx::applyDesktop();
        EXPECT_EQ(gfx::desktopBitsPerPixel(), static_cast<std::int32_t>(c.format.bitCount));
        gfx::desktopSetPixel(0, 0, 0x080808);
        EXPECT_EQ(gfx::desktopGetPixel(0, 0), c.answer);
    }
    gfx::hooks().desktopProbeAnswer = [](std::uint32_t) { return 0x040404u; };
    // The pixel still holds 0x080808 from the last case, so the answer can only be the hook's.
    EXPECT_EQ(gfx::desktopGetPixel(0, 0), 0x040404u);
}

TEST_F(GfxTest, dibBlitsConvertToTheScreenFormat) {
    std::shared_ptr<gfx::Dib> dib;
    // 4-4-4-4 is a valid pixel format, but not one of those a bitmap may have.
    EXPECT_EQ(gfx::createDib(4, 4, gfx::PixelFormat::argb4444(), dib), gfx::kErrInvalidPixelFormat);
    EXPECT_EQ(gfx::createDib(0, 4, gfx::PixelFormat::rgb565(), dib), gfx::kErrInvalidParams);
    ASSERT_EQ(gfx::createDib(3, 2, gfx::PixelFormat::rgb565(), dib), gfx::kOk);
    // 3 pixels of 2 bytes are 6, padded to 8.
    EXPECT_EQ(dib->pitch(), 8);
    // Row 1 starts at byte 8 and pixel 1 lies 2 bytes further. The bytes 0x00 and 0xF8 make
    // 0xF800, red in 5-6-5.
    dib->pixels()[8 + 2] = 0x00;
    dib->pixels()[8 + 3] = 0xF8;  // (1, 1) red
    ASSERT_EQ(dib->blitToWindow({0, 0, 3, 2}, 100, 200), gfx::kOk);
    // The bitmap's (1, 1) lands at (100 + 1, 200 + 1).
    EXPECT_EQ(gfx::screenPixel(101, 201), 0xFFFF0000u);
    EXPECT_EQ(gfx::screenPixel(100, 200), 0xFF000000u);
    // Parts off the screen are cut, not written past the buffer.
    EXPECT_EQ(dib->blitToWindow({0, 0, 3, 2}, 1022, -1), gfx::kOk);
    // At offset (1022, -1) row 0 falls above the screen and column 2 beyond its right edge at
    // 1024. What remains is row 1, columns 0 and 1, so the red pixel arrives at (1023, 0).
    EXPECT_EQ(gfx::screenPixel(1023, 0), 0xFFFF0000u);
}

}  // namespace
