// The movie player over a scripted movie layer, and over the real one on
// clips made in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/generators/movie/StarterClip.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/movie/MoviePlayer.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "engine/window/Region.h"
#include "platform/os/Os.h"
#include "platform/sound/Sound.h"
#include "tests/support/ImageDisplay.h"
#include "tests/support/ScriptedMovie.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::MovieScript;

/// Records what the player invalidates.
class WInvalidationProbe : public WWindow {
public:
    // The rectangle has the same size as the default screen of screenOfDepth, so the rectangles
    // the tests expect can be written in screen coordinates.
    WInvalidationProbe() : WWindow(nullptr, Rect(0, 0, 800, 600)) {}
    // The call is counted even when the region holds no rectangle, so a test can tell a shown
    // frame without changes from no frame at all. Rectangles pile up over the calls and nothing
    // clears them.
    void invalidateRegion(const Region& region) override {
        ++calls;
        for (const Rect& r : region.rects()) rects.push_back(r);
    }
    int calls = 0;
    std::vector<Rect> rects;
};

// The masks count only for 16 bits, and the other depths ignore them. Any depth but 32, 24 and 8
// ends up as a 16-bit image.
Ref<Image> screenOfDepth(int depth, std::uint32_t red = 0, std::uint32_t green = 0, std::uint32_t blue = 0,
                         Point size = Point(800, 600)) {
    switch (depth) {
        case 32:
            return makeRef<Image32>(size);
        case 24:
            return makeRef<Image24>(size);
        case 8:
            return makeRef<Image8Pal>(size);
        default:
            return makeRef<Image16>(PixelFormat(16, red, green, blue), size);
    }
}

// Tests that step the clock by 100 to reach the next frame lean on this default length.
MovieScript scriptOf(int frames, int frameMs = 100) {
    MovieScript script;
    script.frames = frames;
    script.frameMs = frameMs;
    return script;
}

class MoviePlayerTest : public testing::Test {
protected:
    void SetUp() override {
        // The stepped source goes in before the clock is reset, so whatever the reset reads comes
        // from now and not from real time.
        platform::setTickSource([this] { return now; });
        resetClockForTests();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data.path().c_str()));
        data.write("sound/loop.wav", testsupport::pcmWav(1, 22050, 22050));
        soundCache().clear();
        platform::headlessSound().reset();
        soundManager().setStartsForTests(true);
        ASSERT_TRUE(soundManager().init());
        // The opener is static and captures this fixture, so TearDown has to take it out again
        // before the fixture dies.
        MoviePlayer::setOpenerForTests(
            [this](const std::uint8_t* bytes, std::size_t size) { return scripts.open(bytes, size); });
    }
    void TearDown() override {
        // The player closes first, while the sound manager it borrowed a sample from is still
        // running. The opener and the tick source both capture this fixture and outlive it unless
        // they are cleared here.
        player.close();
        MoviePlayer::setOpenerForTests(nullptr);
        soundManager().uninit();
        soundCache().clear();
        platform::headlessSound().reset();
        fileManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    /// A movie file of the scripted layer.
    std::shared_ptr<MovieScript> movie(const std::string& name, MovieScript script = {}) {
        // The file's content doubles as the key of its script: the player reads the bytes and
        // hands them to the opener, which finds the script by them. The shared pointer lets a test
        // look at the script after the player has closed the movie.
        data.write(name, "script:" + name);
        return scripts.add("script:" + name, std::move(script));
    }
    void startVoiceAndMusic() {
        soundManager().play(7, "sound/loop.wav", true, 0);
        // A check that voice 7 has stopped would prove nothing if it had never started. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(soundManager().isPlaying(7));
    }
    /// Runs updates a millisecond of the stepped clock apart, for ms.
    void runFor(int ms) {
        // The clock moves before each update. After an update at 5000, runFor(100) updates at 5001
        // up to and including 5100, so a frame due at 5100 is shown.
        for (int i = 0; i < ms; ++i) {
            ++now;
            player.update(&window);
        }
    }

    std::uint32_t now = 5000;
    testsupport::TempDir data;
    testsupport::WarningCapture warnings;
    testsupport::MovieScripts scripts;
    Ref<testsupport::ImageDisplay> display = makeRef<testsupport::ImageDisplay>(screenOfDepth(32));
    WInvalidationProbe window;
    // Declared last and so destroyed first, while the display, the window and the scripts it uses
    // still exist.
    MoviePlayer player;
};

// An empty list fails without a warning, unlike a file that cannot be opened, and the voice plays
// on because open stops sounds only after a success.
TEST_F(MoviePlayerTest, anEmptyListOpensNothingAndStopsNothing) {
    startVoiceAndMusic();
    EXPECT_FALSE(player.open(display.get(), {}));
    EXPECT_TRUE(player.isFinished());
    EXPECT_TRUE(soundManager().isPlaying(7));
    EXPECT_EQ(warnings.count(), 0u);
}

// The second file is there and would open, yet open fails: it does not skip ahead to a later movie
// when the first is missing.
TEST_F(MoviePlayerTest, aMissingFirstFileWarnsAndLeavesTheSoundsPlaying) {
    startVoiceAndMusic();
    movie("movie/second.avi");
    EXPECT_FALSE(player.open(display.get(), {String("movie/none.avi"), String("movie/second.avi")}));
    EXPECT_TRUE(warnings.contains("Couldn't open bink file"));
    EXPECT_TRUE(player.isFinished());
    EXPECT_TRUE(soundManager().isPlaying(7));
}

TEST_F(MoviePlayerTest, aSuccessfulOpenStopsEveryVoice) {
    startVoiceAndMusic();
    auto first = movie("movie/a.avi");
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi")}));
    EXPECT_FALSE(soundManager().isPlaying(7));
    EXPECT_FALSE(player.isFinished());
    EXPECT_TRUE(first->open);
}

// The first frame shows at 5000 and the second, the last, at 5100. That same update must also meet
// the end of the movie and try the next one, since runFor(100) makes no update after it.
TEST_F(MoviePlayerTest, aMissingSecondFilePlaysTheFirstThenWarnsAndFinishes) {
    auto first = movie("movie/a.avi", scriptOf(2));
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi"), String("movie/gone.avi")}));
    player.update(&window);
    EXPECT_EQ(first->decoded, 1);
    EXPECT_FALSE(player.isFinished());
    EXPECT_EQ(warnings.count(), 0u);
    runFor(100);
    EXPECT_EQ(first->decoded, 2);
    EXPECT_TRUE(warnings.contains("Couldn't open bink file"));
    EXPECT_TRUE(player.isFinished());
    EXPECT_FALSE(first->open);
}

// Five frames of 100 ms need about half of the 1000 ms. The rest of the run shows that a finished
// player decodes nothing more, although its last movie is still open.
TEST_F(MoviePlayerTest, theListPlaysInOrderAndEachMovieCloses) {
    auto first = movie("movie/a.avi", scriptOf(2));
    auto second = movie("movie/b.avi", scriptOf(3));
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi"), String("movie/b.avi")}));
    runFor(1000);
    EXPECT_EQ(first->decoded, 2);
    EXPECT_EQ(second->decoded, 3);
    EXPECT_FALSE(first->open);
    EXPECT_TRUE(second->open) << "the last movie stays open on its last frame";
    EXPECT_TRUE(player.isFinished());
    player.close();
    EXPECT_FALSE(second->open);
}

TEST_F(MoviePlayerTest, theScreensLayoutChoosesTheSurfaceType) {
    struct Case {
        const char* name;
        int depth;
        std::uint32_t red, green, blue;
        int type;  // 0: refused
    };
    const Case cases[] = {
        {"5-6-5", 16, 0xF800, 0x7E0, 0x1F, platform::kMovieSurface565},
        {"5-5-5", 16, 0x7C00, 0x3E0, 0x1F, platform::kMovieSurface555},
        {"32-bit", 32, 0, 0, 0, platform::kMovieSurface32},
        {"24-bit", 24, 0, 0, 0, 0},
        {"8-bit", 8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        // Each pass registers a new script under the same name, so its copies are counted from
        // zero.
        auto script = movie("movie/a.avi");
        auto screen = makeRef<testsupport::ImageDisplay>(screenOfDepth(c.depth, c.red, c.green, c.blue));
        // Opening succeeds for the refused layouts too. The screen's layout is looked at only when
        // the first frame is copied, so the failure shows up in the update.
        ASSERT_TRUE(player.open(screen.get(), {String("movie/a.avi")}));
        player.update(&window);
        if (c.type != 0) {
            ASSERT_EQ(script->copiedTypes.size(), 1u);
            EXPECT_EQ(script->copiedTypes[0], c.type);
            EXPECT_FALSE(player.isFinished());
        } else {
            EXPECT_TRUE(script->copiedTypes.empty());
            EXPECT_TRUE(warnings.contains("invalid surface"));
            EXPECT_TRUE(player.isFinished());
            EXPECT_FALSE(script->open);
        }
        // The screen must be unlocked again on both paths, after a copy and after a refusal.
        EXPECT_EQ(screen->getScreenImage()->lockCount(), 0);
        player.close();
    }
}

// A missing screen image does not hinder open. The first update finds it, closes the movie and
// returns without invalidating anything.
TEST_F(MoviePlayerTest, aDisplayWithoutAScreenImageClosesThePlayerAtTheFirstFrame) {
    auto script = movie("movie/a.avi");
    auto blank = makeRef<testsupport::ImageDisplay>(Ref<Image>());
    ASSERT_TRUE(player.open(blank.get(), {String("movie/a.avi")}));
    player.update(&window);
    EXPECT_TRUE(warnings.contains("Movie Player could not lock display"));
    EXPECT_TRUE(player.isFinished());
    EXPECT_FALSE(script->open);
    EXPECT_EQ(window.calls, 0);
}

TEST_F(MoviePlayerTest, aMovieIsCentredAndOnlyItsChangedRectanglesAreInvalidated) {
    MovieScript changing;
    // One list of rectangles per frame, each given as left, top, width and height within the
    // movie. The first frame's list is empty.
    changing.rects = {{}, {{10, 20, 30, 40}, {100, 0, 5, 5}}};
    auto script = movie("movie/a.avi", changing);
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi")}));
    player.update(&window);
    ASSERT_EQ(script->copiedAt.size(), 1u);
    // Half of what is left over on each side: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60.
    EXPECT_EQ(script->copiedAt[0], std::make_pair(80, 60));
    EXPECT_TRUE(window.rects.empty()) << "the first frame changed nothing";
    runFor(100);
    ASSERT_EQ(window.rects.size(), 2u);
    // The offset is added and the size turned into a far corner: 10 + 80 = 90 and 20 + 60 = 80,
    // then 90 + 30 = 120 and 80 + 40 = 120.
    EXPECT_EQ(window.rects[0], Rect(90, 80, 120, 120));
    EXPECT_EQ(window.rects[1], Rect(180, 60, 185, 65));
}

TEST_F(MoviePlayerTest, framesAreDecodedOnlyWhenDueOnTheClock) {
    auto script = movie("movie/a.avi", scriptOf(5, 100));
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi")}));
    player.update(&window);
    EXPECT_EQ(script->decoded, 1);
    // From 5000 this reaches 5099, one millisecond short of the second frame. The 99 updates
    // without a due frame must not touch the window either.
    runFor(99);
    EXPECT_EQ(script->decoded, 1);
    EXPECT_EQ(window.calls, 1);
    runFor(1);
    EXPECT_EQ(script->decoded, 2);
    EXPECT_EQ(window.calls, 2);
}

TEST_F(MoviePlayerTest, pausingHoldsFramesAndSound) {
    auto script = movie("movie/a.avi", scriptOf(5, 100));
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi")}));
    player.update(&window);
    const int sample = player.soundSample();
    ASSERT_GE(sample, 0);
    EXPECT_EQ(platform::headlessSound().sample(sample).status, platform::kSoundPlaying);
    player.setPaused(true);
    EXPECT_EQ(platform::headlessSound().sample(sample).status, platform::kSoundPaused);
    // Without the pause all five frames would be out by 5400. After resuming at 5500 only one more
    // appears by 5600, so the player does not catch up on the time it stood still.
    runFor(500);
    EXPECT_EQ(script->decoded, 1);
    player.setPaused(false);
    EXPECT_EQ(platform::headlessSound().sample(sample).status, platform::kSoundPlaying);
    runFor(100);
    EXPECT_EQ(script->decoded, 2);
}

TEST_F(MoviePlayerTest, theMoviesSoundStartsWithTheFirstFrameAndItsSampleGoesBack) {
    movie("movie/a.avi", scriptOf(1));
    const std::size_t samplesBefore = soundManager().samples2D().size();
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi")}));
    const int sample = player.soundSample();
    ASSERT_GE(sample, 0);
    // The sample is already lent when the movie opens but stays silent until the first update,
    // which keeps sound and picture together.
    EXPECT_EQ(platform::headlessSound().sample(sample).status, platform::kSoundDone);
    player.update(&window);
    EXPECT_EQ(platform::headlessSound().sample(sample).status, platform::kSoundPlaying);
    player.close();
    // Closing must both end the loan and restore the manager's number of samples, or every movie
    // played would cost it a voice.
    EXPECT_EQ(soundManager().lentSample(), -1);
    EXPECT_EQ(soundManager().samples2D().size(), samplesBefore);
}

// The first skip closes one movie and opens the next. The second has nowhere to go, so the player
// counts as finished while a movie is still open.
TEST_F(MoviePlayerTest, nextMovieOnTheLastLeavesItOpenAndFinished) {
    auto first = movie("movie/a.avi");
    auto second = movie("movie/b.avi");
    ASSERT_TRUE(player.open(display.get(), {String("movie/a.avi"), String("movie/b.avi")}));
    player.nextMovie();
    EXPECT_FALSE(first->open);
    EXPECT_TRUE(second->open);
    EXPECT_FALSE(player.isFinished());
    player.nextMovie();
    EXPECT_TRUE(second->open);
    EXPECT_TRUE(player.isFinished());
}

// The file exists and has a script, so only the check can make open fail, and the warning is the
// same as for a missing file.
TEST_F(MoviePlayerTest, aRefusedNameCountsAsAFileThatCannotOpen) {
    movie("movie/a.avi");
    player.setNameCheck([](const String& name) { return name != String("movie/a.avi"); });
    EXPECT_FALSE(player.open(display.get(), {String("movie/a.avi")}));
    EXPECT_TRUE(warnings.contains("Couldn't open bink file"));
}

// The real layer: clips made in memory, written into the data folder.
class RealMoviePlayerTest : public MoviePlayerTest {
protected:
    void SetUp() override {
        // The base installs the scripted opener, so it has to run first; clearing the opener
        // before it would be undone.
        MoviePlayerTest::SetUp();
        MoviePlayer::setOpenerForTests(nullptr);
    }
};

TEST_F(RealMoviePlayerTest, theStarterClipsFirstFrameAppearsCentredIn32BitAnd565) {
    // The clip is copied into the temporary folder because that is the file manager's search path
    // here.
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/movie/starter.avi", std::ios::binary);
    data.write("movie/starter.avi",
               std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    struct Case {
        const char* name;
        Ref<Image> screen;
    };
    const Case cases[] = {{"32-bit", screenOfDepth(32)}, {"5-6-5", screenOfDepth(16, 0xF800, 0x7E0, 0x1F)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = makeRef<testsupport::ImageDisplay>(c.screen);
        ASSERT_TRUE(player.open(screen.get(), {String("movie/starter.avi")}));
        EXPECT_EQ(player.movieWidth(), 320);
        player.update(&window);
        Image& image = *c.screen;
        ImageLock lock(image);
        ASSERT_TRUE(lock);
        // 16 bits keep the top five or six bits of each channel.
        auto same = [](Color a, std::uint32_t rgb) {
            // Five bits lose the lowest three, so a channel may come back up to 7 lower: 255 can
            // be read as 248. The mask lets callers pass a shifted colour without cutting off the
            // higher channels.
            auto near = [](int got, std::uint32_t want) { return std::abs(got - static_cast<int>(want & 0xFF)) < 8; };
            return near(a.r, rgb >> 16) && near(a.g, rgb >> 8) && near(a.b, rgb);
        };
        // A clip of 320 by 240 starts at (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180, so its
        // last pixel is (559, 419). The points at 239 and 560 lie just outside and stay black.
        EXPECT_TRUE(same(image.getPixel(Point(240, 180)), starterclip::kTopLeft));
        EXPECT_TRUE(same(image.getPixel(Point(559, 180)), starterclip::kTopRight));
        EXPECT_TRUE(same(image.getPixel(Point(240, 419)), starterclip::kBottomLeft));
        EXPECT_TRUE(same(image.getPixel(Point(559, 419)), starterclip::kBottomRight));
        EXPECT_TRUE(same(image.getPixel(Point(239, 180)), 0x000000));
        EXPECT_TRUE(same(image.getPixel(Point(560, 419)), 0x000000));
        EXPECT_GE(player.soundSample(), 0);
        player.close();
    }
}

TEST_F(RealMoviePlayerTest, aMovieLargerThanTheScreenIsCopiedClipped) {
    data.write("movie/large.avi", starterclip::clipBytes(1024, 768, 2));
    auto screen = makeRef<testsupport::ImageDisplay>(screenOfDepth(32));
    ASSERT_TRUE(player.open(screen.get(), {String("movie/large.avi")}));
    player.update(&window);
    runFor(100);
    // The movie's middle, where its quarters meet, lands on the screen's.
    Image& image = *screen->getScreenImage();
    ImageLock lock(image);
    ASSERT_TRUE(lock);
    // The movie starts at (800 - 1024) / 2 = -112 and (600 - 768) / 2 = -84. The screen's first
    // pixel is therefore movie pixel (112, 84), in the top left quarter, and its last is (911,
    // 683), in the bottom right one.
    EXPECT_EQ(image.getPixel(Point(0, 0)).r, 255);
    EXPECT_EQ(image.getPixel(Point(799, 599)).b, 255);
    // A rectangle that survives the intersection unchanged lies wholly on the screen. The loop
    // would also pass with no rectangles, hence the check after it.
    for (const Rect& r : window.rects) EXPECT_EQ(r.intersected(image.bounds()), r);
    EXPECT_FALSE(window.rects.empty());
}

}  // namespace
