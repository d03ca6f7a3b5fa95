// The movie window as the player meets it: it plays a list over a scripted
// movie layer, skips on the skip keys and clicks, closes with 16 and gives
// the cursor back.
#include <gtest/gtest.h>

#include <string>

#include "engine/filemanager/FileManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/movie/MoviePlayer.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "game/gui/screens/WMovieWindow.h"
#include "platform/os/Os.h"
#include "platform/sound/Sound.h"
#include "tests/support/ScriptedMovie.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::MovieScript;

// Runs the real window, player and message loop over movies that exist as scripts. Steps queued
// with then run one to a frame once execute starts the loop, so a test queues everything first,
// calls execute and looks at the results afterwards.
class MovieWindowTest : public dialogtest::DialogTest {
protected:
    MovieWindowTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data.path().c_str()));
        soundCache().clear();
        platform::headlessSound().reset();
        soundManager().setStartsForTests(true);
        soundManager().init();
        // The player hands over the bytes it read from the file, and those bytes pick the script.
        // The lambda holds this, so the destructor has to take it back.
        MoviePlayer::setOpenerForTests(
            [this](const std::uint8_t* bytes, std::size_t size) { return scripts.open(bytes, size); });
        manager.showCursor(true);
        // Each look at the clock is a millisecond later, so frames fall due as the frames of the loop run.
        platform::setTickSource([this] { return ++now; });
        // Reset after the new source is in place, so that the clock does not count from the old
        // source's time.
        resetClockForTests();
    }
    ~MovieWindowTest() override {
        // The tick source and the opener both point into this fixture, so they are removed here,
        // before its members are destroyed.
        platform::setTickSource(nullptr);
        resetClockForTests();
        MoviePlayer::setOpenerForTests(nullptr);
        soundManager().uninit();
        soundCache().clear();
        platform::headlessSound().reset();
        fileManager().resetForTests();
        manager.showCursor(true);
    }

    /// A long movie (far more frames than a test runs).
    std::shared_ptr<MovieScript> movie(const std::string& name, int frames = 100000) {
        // The file's content is the key of its script: movie/a.avi holds "script:movie/a.avi", and
        // the opener finds the script by that text.
        data.write(name, "script:" + name);
        MovieScript script;
        script.frames = frames;
        // One millisecond a frame matches the tick source, which moves by one at each look.
        script.frameMs = 1;
        return scripts.add("script:" + name, script);
    }
    /// A window with the list; the loop's first frame draws it before the script goes on.
    WMovieWindow* newWindow(std::vector<String> list) {
        auto* window = new WMovieWindow(&manager, Rect(0, 0, 640, 480));
        window->setPlaylist(std::move(list));
        then([] {});
        return window;
    }

    std::uint32_t now = 1000;
    testsupport::TempDir data;
    testsupport::WarningCapture warnings;
    testsupport::MovieScripts scripts;
};

// The first step skips from the first movie to the second by a click. The next one uses the key or
// click of the case on the last movie, which must end the list.
TEST_F(MovieWindowTest, eachSkipKeyOrAClickOnTheLastMovieEndsTheList) {
    struct Case {
        const char* name;
        std::uint8_t key;  // 0: a click
    };
    const Case cases[] = {{"return", 10}, {"escape", 11}, {"space", 32}, {"keypad enter", 155}, {"click", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = movie("movie/a.avi");
        auto second = movie("movie/b.avi");
        WMovieWindow* window = newWindow({String("movie/a.avi"), String("movie/b.avi")});
        // Both flags start at the value that fails, so a step that did not run cannot pass
        // unnoticed.
        bool cursorWhilePlaying = true;
        bool closedAtOnce = true;
        then([&] {
            cursorWhilePlaying = manager.cursorVisible();
            EXPECT_TRUE(window->started());
            EXPECT_TRUE(window->onMousePress(Point(1, 1), 1, 0));
        });
        then([&] {
            EXPECT_FALSE(first->open);
            EXPECT_TRUE(second->open);
            if (c.key != 0)
                key(c.key);
            else
                click(window);
            // Closed by the tick of this very frame, not by the key itself.
            closedAtOnce = window->result() == WMovieWindow::kClosedResult;
        });
        EXPECT_EQ(window->execute(), WMovieWindow::kClosedResult);
        EXPECT_FALSE(closedAtOnce);
        EXPECT_FALSE(cursorWhilePlaying);
        EXPECT_TRUE(manager.cursorVisible());
        EXPECT_FALSE(second->open);
        // The closed window is released before the next case opens its own.
        manager.flushDeletes();
    }
}

// The keys must report that they were handled and yet change nothing, which is looked at one frame
// later, when a skip would have taken effect.
TEST_F(MovieWindowTest, otherKeysAreSwallowedWithoutEffect) {
    auto only = movie("movie/a.avi");
    WMovieWindow* window = newWindow({String("movie/a.avi")});
    then([&] {
        for (const std::uint8_t other : {std::uint8_t(65), std::uint8_t(12), std::uint8_t(129)})
            EXPECT_TRUE(window->onKeyPress(other, 0, 0));
    });
    then([&] {
        EXPECT_TRUE(only->open);
        EXPECT_FALSE(window->player().isFinished());
        // With 100000 frames the movie would not end by itself in reasonable time, so the test
        // closes the window.
        window->requestStop();
    });
    EXPECT_EQ(window->execute(), WMovieWindow::kClosedResult);
    EXPECT_GT(only->decoded, 1);
}

TEST_F(MovieWindowTest, aListThatCannotStartClosesAtTheFirstDrawAndShowsTheCursor) {
    struct Case {
        const char* name;
        std::vector<String> list;
    };
    const Case cases[] = {{"empty", {}},
                          {"missing first", {String("movie/none.avi")}},
                          {"outside the data tree", {String("../movie/a.avi")}}};
    // A playable movie lies inside the tree, while the third case names it by a path that climbs
    // out.
    movie("movie/a.avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WMovieWindow* window = newWindow(c.list);
        // The cursor is hidden as soon as the list is set, even if nothing in it can play. Closing
        // therefore has to bring it back on this path too.
        EXPECT_FALSE(manager.cursorVisible());
        EXPECT_EQ(window->execute(), WMovieWindow::kClosedResult);
        EXPECT_TRUE(manager.cursorVisible());
        EXPECT_FALSE(window->started());
        manager.flushDeletes();
    }
}

// A stop is a request: the result is still open right after the call, and the tick that follows
// closes the window.
TEST_F(MovieWindowTest, requestStopClosesAtTheNextTickWithTheCursorShown) {
    auto only = movie("movie/a.avi");
    WMovieWindow* window = newWindow({String("movie/a.avi")});
    bool closedAtOnce = true;
    then([&] {
        window->requestStop();
        closedAtOnce = window->result() == WMovieWindow::kClosedResult;
    });
    EXPECT_EQ(window->execute(), WMovieWindow::kClosedResult);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(manager.cursorVisible());
    EXPECT_FALSE(only->open);
}

// No input is given here, so the end of the last movie must close the window by itself. The exact
// counts show that each movie was decoded to its last frame and no further.
TEST_F(MovieWindowTest, aListPlayedToItsEndClosesTheWindow) {
    auto first = movie("movie/a.avi", 3);
    auto second = movie("movie/b.avi", 2);
    WMovieWindow* window = newWindow({String("movie/a.avi"), String("movie/b.avi")});
    EXPECT_EQ(window->execute(), WMovieWindow::kClosedResult);
    EXPECT_EQ(first->decoded, 3);
    EXPECT_EQ(second->decoded, 2);
    EXPECT_TRUE(manager.cursorVisible());
}

}  // namespace
