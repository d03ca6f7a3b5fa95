// The movie layer on the starter clip and on clips made in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "data/generators/movie/StarterClip.h"
#include "platform/movie/Movie.h"

namespace {

// Checks the movie layer from outside, through openMovie and the Movie interface, on clips whose
// corner colours, square and frame count are known from the starterclip constants. Helpers load or
// open a clip, pack an expected colour into each 16-bit layout, and surround a pixel buffer with
// guard bytes. The tests then go through opening, conversion and placement, clipping, the clock,
// changed rectangles, the frame count at the end, and refused or shortened files. Time is passed
// in as plain numbers, so no test sleeps.
std::string starterClipFile() {
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/movie/starter.avi", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<platform::Movie> openBytes(const std::string& bytes) {
    return platform::openMovie(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

/// A buffer with guard rows and columns around the screen proper, so a
/// write outside the screen shows.
struct GuardedScreen {
    static constexpr int kGuard = 8;
    static constexpr std::uint8_t kUntouched = 0xA5;
    // For 100 x 80 at 4 bytes the pitch is (100 + 16) * 4 = 464 and the block has 96 rows, 44544
    // bytes in all.
    GuardedScreen(int w, int h, int bytes)
        : width(w),
          height(h),
          bytesPerPixel(bytes),
          pitch((w + 2 * kGuard) * bytes),
          memory(static_cast<std::size_t>(pitch) * (h + 2 * kGuard), kUntouched) {}
    // The screen's top-left pixel, past 8 guard rows and 8 guard columns. In the 100 x 80 case it
    // is at 8 * 464 + 8 * 4 = 3744.
    std::uint8_t* pixels() { return memory.data() + kGuard * pitch + kGuard * bytesPerPixel; }
    std::uint32_t at(int x, int y) {
        const std::uint8_t* p = pixels() + y * pitch + x * bytesPerPixel;
        std::uint32_t value = 0;
        // Copies only the pixel's own bytes into a zeroed value, so a 16-bit pixel reads as its
        // plain number on a little-endian machine.
        std::memcpy(&value, p, bytesPerPixel);
        return value;
    }
    /// The colour bits alone (the 32-bit layout's top byte is not colour).
    std::uint32_t colourAt(int x, int y) { return at(x, y) & (bytesPerPixel == 4 ? 0xFFFFFFu : 0xFFFFu); }
    // Looks at each byte outside the screen, the side columns of its rows included. A stray write
    // of exactly 0xA5 would go unseen.
    bool guardsUntouched() {
        for (int row = 0; row < height + 2 * kGuard; ++row)
            for (int column = 0; column < pitch; ++column) {
                const bool inside = row >= kGuard && row < kGuard + height && column >= kGuard * bytesPerPixel &&
                                    column < (kGuard + width) * bytesPerPixel;
                if (!inside && memory[static_cast<std::size_t>(row) * pitch + column] != kUntouched) return false;
            }
        return true;
    }
    int width;
    int height;
    int bytesPerPixel;
    int pitch;
    // Must stay declared after pitch: members are initialised in declaration order and the size is
    // computed from pitch.
    std::vector<std::uint8_t> memory;
};

// Shifts each channel's top bits into place and masks the rest, apart from the code under test.
// Pure green 0x00FF00 gives 0x07E0 here and 0x03E0 in as555.
std::uint32_t as565(std::uint32_t rgb) { return ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x7E0) | ((rgb >> 3) & 0x1F); }
std::uint32_t as555(std::uint32_t rgb) { return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x3E0) | ((rgb >> 3) & 0x1F); }

TEST(MovieDecodeTest, starterClipOpensWithItsSizeFramesAndSound) {
    const std::string clip = starterClipFile();
    ASSERT_FALSE(clip.empty());
    auto movie = openBytes(clip);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->width(), starterclip::kWidth);
    EXPECT_EQ(movie->height(), starterclip::kHeight);
    EXPECT_EQ(movie->frameCount(), starterclip::kFrameCount);
    // Opening already decodes a frame ahead, but it does not count until decodeFrame takes it.
    EXPECT_EQ(movie->frameNumber(), 0);
    const auto& wav = movie->soundWav();
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // Three seconds of 16-bit mono at the clip's rate.
    const std::size_t expected = static_cast<std::size_t>(starterclip::kSampleRate) * 2 * starterclip::kFrameCount /
                                 starterclip::kFramesPerSecond;
    // The first 44 bytes are the WAV header; what follows must match the clip's length to the
    // byte.
    EXPECT_EQ(wav.size() - 44, expected);
}

// Ties a surface type to its pixel size and to the function that packs an expected 0xRRGGBB colour
// the same way.
struct LayoutCase {
    int surfaceType;
    int bytesPerPixel;
    std::uint32_t (*encode)(std::uint32_t);
};

class MovieLayoutTest : public testing::TestWithParam<LayoutCase> {};

// Runs once per layout, with both kinds of clip, because paletted frames go through a lookup table
// and 24-bit ones through the library's converter.
TEST_P(MovieLayoutTest, firstFrameLandsWhereAskedInTheBuffersLayout) {
    const LayoutCase layout = GetParam();
    // The starter clip's paletted frames, and plain 24-bit ones of the same picture.
    const std::pair<const char*, std::string> clips[] = {
        {"starter clip", starterClipFile()},
        {"plain 24-bit", starterclip::clipBytes(320, 240, 2, starterclip::FrameKind::Plain24)}};
    for (const auto& [name, bytes] : clips) {
        // Names the clip in a failure message, since the same checks run for both.
        SCOPED_TRACE(name);
        auto movie = openBytes(bytes);
        ASSERT_NE(movie, nullptr);
        movie->decodeFrame();
        EXPECT_EQ(movie->frameNumber(), 1);
        GuardedScreen screen(800, 600, layout.bytesPerPixel);
        // (240, 180) centres the picture: (800 - 320) / 2 and (600 - 240) / 2.
        ASSERT_TRUE(movie->copyToBuffer(screen.pixels(), screen.pitch, 800, 600, 240, 180, layout.surfaceType));
        EXPECT_EQ(screen.colourAt(240, 180), layout.encode(starterclip::kTopLeft));
        // The last column is 240 + 319; an error of one in the width would show here or at x = 560
        // below.
        EXPECT_EQ(screen.colourAt(240 + 319, 180), layout.encode(starterclip::kTopRight));
        EXPECT_EQ(screen.colourAt(240, 180 + 239), layout.encode(starterclip::kBottomLeft));
        EXPECT_EQ(screen.colourAt(240 + 319, 180 + 239), layout.encode(starterclip::kBottomRight));
        // Frame 0's square sits at the left edge across the middle.
        EXPECT_EQ(screen.colourAt(240 + 5, 180 + 120), layout.encode(starterclip::kSquare));
        // Around the movie nothing is written.
        EXPECT_EQ(screen.at(239, 180), layout.bytesPerPixel == 4 ? 0xA5A5A5A5u : 0xA5A5u);
        EXPECT_EQ(screen.at(240, 179), layout.bytesPerPixel == 4 ? 0xA5A5A5A5u : 0xA5A5u);
        // The first pixel diagonally past the bottom-right corner: 240 + 320, 180 + 240.
        EXPECT_EQ(screen.at(560, 420), layout.bytesPerPixel == 4 ? 0xA5A5A5A5u : 0xA5A5u);
        EXPECT_TRUE(screen.guardsUntouched());
    }
}

std::uint32_t as8888(std::uint32_t rgb) { return rgb; }

INSTANTIATE_TEST_SUITE_P(Layouts, MovieLayoutTest,
                         testing::Values(LayoutCase{platform::kMovieSurface32, 4, as8888},
                                         LayoutCase{platform::kMovieSurface565, 2, as565},
                                         LayoutCase{platform::kMovieSurface555, 2, as555}));

TEST(MovieDecodeTest, anUnknownSurfaceTypeIsRefused) {
    auto movie = openBytes(starterClipFile());
    ASSERT_NE(movie, nullptr);
    movie->decodeFrame();
    std::vector<std::uint8_t> buffer(320 * 240 * 4);
    // 4 is none of the known types 3, 9 and 10. A frame is decoded first, so the refusal is due to
    // the type alone.
    EXPECT_FALSE(movie->copyToBuffer(buffer.data(), 320 * 4, 320, 240, 0, 0, 4));
}

TEST(MovieDecodeTest, aLargerMovieIsCutAtEveryEdgeOfTheBuffer) {
    auto movie = openBytes(starterClipFile());
    ASSERT_NE(movie, nullptr);
    movie->decodeFrame();
    // 100 x 80 shows the movie's middle: the quarters meet at (160, 120).
    GuardedScreen screen(100, 80, 4);
    // The offsets put movie columns 110 to 209 and rows 80 to 159 in the buffer, so all four edges
    // cut.
    ASSERT_TRUE(movie->copyToBuffer(screen.pixels(), screen.pitch, 100, 80, -110, -80, platform::kMovieSurface32));
    EXPECT_TRUE(screen.guardsUntouched());
    // Buffer (0, 0) is movie pixel (110, 80), left of and above the meeting point; (99, 79) is
    // (209, 159), past it both ways.
    EXPECT_EQ(screen.colourAt(0, 0), starterclip::kTopLeft);
    EXPECT_EQ(screen.colourAt(99, 0), starterclip::kTopRight);
    EXPECT_EQ(screen.colourAt(99, 79), starterclip::kBottomRight);
    // Entirely outside: nothing at all.
    GuardedScreen away(50, 50, 2);
    // Outside both ways: 50 - 60 leaves -10 columns and 240 - 300 leaves -60 rows. The call still
    // succeeds, as only the type can fail it.
    ASSERT_TRUE(movie->copyToBuffer(away.pixels(), away.pitch, 50, 50, 60, -300, platform::kMovieSurface565));
    EXPECT_TRUE(away.guardsUntouched());
    EXPECT_EQ(away.at(10, 10), 0xA5A5u);
}

TEST(MovieDecodeTest, framesFallDueByTheirTimestampsAndWaitWhilePaused) {
    auto movie = openBytes(starterClipFile());
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->wait(1000));  // the first frame is due at once
    movie->decodeFrame();
    movie->nextFrame();
    // The clock started at 1000 and the second frame is due 100 ms later, so 1099 is the last
    // millisecond of waiting.
    EXPECT_TRUE(movie->wait(1050));
    EXPECT_TRUE(movie->wait(1099));
    movie->pause(true, 1080);
    // Well past the due time, yet a paused movie is never due.
    EXPECT_TRUE(movie->wait(1500));
    movie->pause(false, 1500);
    // 80 ms had passed of the 100 when it paused; 20 remain.
    EXPECT_TRUE(movie->wait(1519));
    // Resuming moved the start on by 420 to 1420, and 1520 - 1420 is exactly 100: due, not a
    // millisecond early.
    EXPECT_FALSE(movie->wait(1520));
}

TEST(MovieDecodeTest, onlyTheBandsTheSquareCrossesChangeBetweenFrames) {
    auto movie = openBytes(starterClipFile());
    ASSERT_NE(movie, nullptr);
    std::vector<std::uint8_t> buffer(320 * 240 * 4);
    movie->decodeFrame();
    movie->copyToBuffer(buffer.data(), 320 * 4, 320, 240, 0, 0, platform::kMovieSurface32);
    auto first = movie->changedRects();
    // With no earlier picture to compare, the first copy reports the whole movie.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].width, 320);
    EXPECT_EQ(first[0].height, 240);
    movie->nextFrame();
    movie->decodeFrame();
    movie->copyToBuffer(buffer.data(), 320 * 4, 320, 240, 0, 0, platform::kMovieSurface32);
    const auto second = movie->changedRects();
    // The bands the square touches lie next to each other and are joined into one rectangle.
    ASSERT_EQ(second.size(), 1u);
    // Bands start at multiples of 16 rows, so the rectangle may reach beyond the square; it must
    // enclose it but stay below full height.
    EXPECT_LE(second[0].top, starterclip::kSquareTop);
    EXPECT_GE(second[0].top + second[0].height, starterclip::kSquareTop + starterclip::kSquareSide);
    EXPECT_LT(second[0].height, 240);
}

TEST(MovieDecodeTest, decodingToTheEndCountsEveryFrame) {
    auto movie = openBytes(starterclip::clipBytes(64, 48, 5));
    ASSERT_NE(movie, nullptr);
    int frames = 0;
    // The limit of 100 stops the loop if the count never settles, which would otherwise hang the
    // test.
    while (movie->frameNumber() < movie->frameCount() && frames < 100) {
        movie->decodeFrame();
        movie->nextFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(movie->frameNumber(), 5);
}

TEST(MovieDecodeTest, badOrOutsizeMoviesAreRefused) {
    const std::string clip = starterclip::clipBytes(64, 48, 3);
    // Each case must give null, not a movie that fails later. 4100 is just over the 4096 limit,
    // tried on each side separately.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", std::string()},
        {"not a movie", std::string(4000, 'x')},
        {"header only", clip.substr(0, 40)},
        {"wider than the cap", starterclip::clipBytes(4100, 8, 1)},
        {"taller than the cap", starterclip::clipBytes(8, 4100, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(openBytes(c.bytes), nullptr) << c.name;
}

TEST(MovieDecodeTest, aCutClipPlaysWhatItHasWithoutFault) {
    const std::string clip = starterclip::clipBytes(64, 48, 6);
    // Cuts at half, at three quarters and 7 bytes short of the end, so the damage falls in
    // different places.
    for (std::size_t keep : {clip.size() / 2, clip.size() * 3 / 4, clip.size() - 7}) {
        auto movie = openBytes(clip.substr(0, keep));
        // Refusing a cut clip is as good an answer as playing part of it.
        if (movie == nullptr) continue;
        std::vector<std::uint8_t> buffer(64 * 48 * 2);
        int frames = 0;
        while (movie->frameNumber() < movie->frameCount() && frames < 100) {
            movie->decodeFrame();
            movie->copyToBuffer(buffer.data(), 64 * 2, 64, 48, 0, 0, platform::kMovieSurface565);
            movie->nextFrame();
            ++frames;
        }
        // Only an upper bound: how many frames survive depends on where the cut falls, but there
        // can be no more than the 6 put in.
        EXPECT_LE(frames, 6) << keep;
    }
}

}  // namespace
