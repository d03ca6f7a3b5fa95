/*
 * Drives a running application through mode changes and screenshots and checks the results from
 * outside: the size of the screen image, the files on the test drive and the messages handed to
 * the World's handler. The fixture starts the application before each test body and shuts it down
 * afterwards. Mode requests are watched through the graphics layer's refuseMode hook. Screenshots
 * are started by a direct call to printScreen() or by posted key events, which take effect when
 * processEvents() runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/image/Image.h"
#include "engine/window/KeyEvent.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "platform/gfx/Gfx.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

class ScreenTest : public apptest::AppFixture {
protected:
    // A failed assertion here makes gtest skip the test body but still run TearDown(), so uninit()
    // also has to cope with a start-up that stopped halfway.
    void SetUp() override { ASSERT_TRUE(app.init()); }
    void TearDown() override { app.uninit(); }

    bool shotExists(const std::string& name) const { return drive.exists("core/screenshots/" + name); }

    GameApplication app;
};

TEST_F(ScreenTest, askingForTheCurrentModeLeavesTheDisplayAlone) {
    std::size_t asked = 0;
    // Returning false refuses nothing, so the hook only counts. A count still at 0 after the first
    // call shows that asking for the mode already set never reached the graphics layer.
    platform::gfx::hooks().refuseMode = [&](std::int32_t, std::int32_t, std::int32_t) {
        ++asked;
        return false;
    };
    // Full screen at the default 800 by 600 by 32.
    EXPECT_TRUE(app.setDisplayMode(800, 600, 32));
    EXPECT_EQ(asked, 0u);

    EXPECT_TRUE(app.setDisplayMode(1024, 768, 16));
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(app.display()->getScreenImage()->width(), 1024);
    // The hook lets every mode through, so it is the size itself that fails, and the 1024 wide
    // image must survive the failed call.
    EXPECT_FALSE(app.setDisplayMode(1000, 700, 32));
    EXPECT_EQ(app.display()->getScreenImage()->width(), 1024);
}

/// The World's messages as the game's message list would show them.
class MessageList : public WorldHandler {
public:
    void showMessage(const String& text, std::int32_t level, bool shownOnView, std::uint32_t) override {
        // Messages also shown on the view are left out, so the line counts in the tests cover the
        // rest. The text is copied into a std::string that outlives the call.
        if (!shownOnView) lines.push_back({text.c_str(), level});
    }
    std::vector<std::pair<std::string, std::int32_t>> lines;
};

TEST_F(ScreenTest, screenshotsTakeTheFirstFreeNumberWhateverTheCase) {
    ASSERT_NE(theWorld, nullptr);
    MessageList list;
    theWorld->handler = &list;
    app.printScreen();
    ASSERT_TRUE(shotExists("fqel0000.jpg"));
    const std::string bytes = drive.read("core/screenshots/fqel0000.jpg");
    ASSERT_GE(bytes.size(), 2u);
    // FF D8 opens a JPEG file. The casts matter where char is signed: there the byte 0xFF would
    // compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);

    // With only the upper-case name on the drive, number 0 must still count as taken, so the next
    // picture gets number 1 and no lower-case 0000 appears.
    std::filesystem::rename(drive.path() / "core/screenshots/fqel0000.jpg",
                            drive.path() / "core/screenshots/FQEL0000.JPG");
    app.printScreen();
    EXPECT_TRUE(shotExists("fqel0001.jpg"));
    EXPECT_FALSE(shotExists("fqel0000.jpg"));

    // The handler is a local object and the application is shut down after it is gone, so it is
    // detached first, ahead of an assertion that may leave the test.
    if (theWorld->handler == &list) theWorld->handler = nullptr;
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[0].first, "Screen saved.") << "the interface text, not its key";
    EXPECT_EQ(list.lines[0].second, 0);
}

TEST_F(ScreenTest, aScreenshotThatCannotBeWrittenSaysWhyInsteadOfSaved) {
    ASSERT_NE(theWorld, nullptr);
    MessageList list;
    theWorld->handler = &list;
    // A file stands where the screenshots' folder must go.
    drive.write("core/screenshots", "in the way");
    testsupport::WarningCapture warnings;
    app.printScreen();
    if (theWorld->handler == &list) theWorld->handler = nullptr;
    EXPECT_EQ(drive.read("core/screenshots"), "in the way");
    ASSERT_EQ(list.lines.size(), 1u);
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(list.lines[0].first.rfind("Screen not saved: ", 0), 0u) << list.lines[0].first;
    EXPECT_NE(list.lines[0].first.find("Not a directory"), std::string::npos) << list.lines[0].first;
    EXPECT_TRUE(warnings.contains("Failed to write screenshot")) << testing::PrintToString(warnings.lines());
}

TEST_F(ScreenTest, printScreenKeyReleaseTakesABitmapScreenshot) {
    app.screenshotFormat = StandardApplication::kScreenshotBmp;
    // Each of these two events differs from the trigger in one respect: a release with 7 instead
    // of 6, and a press instead of a release. Neither may even create the folder.
    KeyReleaseEvent other(0, 0, 7, 0);
    eventManager().postEvent(&other);
    KeyPressEvent press(0, 0, 6, 0);
    eventManager().postEvent(&press);
    app.processEvents();
    EXPECT_FALSE(std::filesystem::exists(drive.path() / "core/screenshots"));

    KeyReleaseEvent release(0, 0, 6, 0);
    eventManager().postEvent(&release);
    app.processEvents();
    ASSERT_TRUE(shotExists("fqel0000.bmp"));
    EXPECT_EQ(drive.read("core/screenshots/fqel0000.bmp").substr(0, 2), "BM");
}

TEST_F(ScreenTest, pngScreenshotsWarnAndLeaveAnEmptyFile) {
    app.screenshotFormat = StandardApplication::kScreenshotPng;
    testsupport::WarningCapture warnings;
    app.printScreen();
    EXPECT_TRUE(warnings.contains("std_app(162): warning: png write not implemented yet"));
    // Asserted before the read, so that empty contents mean an empty file and not a missing one.
    ASSERT_TRUE(shotExists("fqel0000.png"));
    EXPECT_TRUE(drive.read("core/screenshots/fqel0000.png").empty());
}

}  // namespace
