// The save and load screen in the program's real window on a private X
// server, over the starter data: F3 on the title menu shows the screen's
// background and, in the row of a save made here, its small picture.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/stream/BOStream.h"
#include "game/save_header/SaveHeader.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

/// The title menu's Exit row on the 1024 x 768 screen.
constexpr int kExitProbe[2] = {812, 451};
/// A saved game's small picture: one colour the background does not have.
const Color kThumbnailColour(250, 20, 240, 255);
/// Where the only row's small picture shows (list at (64, 72), picture at (3, 14) in the row).
constexpr int kThumbnailPlaces[][2] = {{80, 100}, {131, 124}, {180, 150}};
/// Places of the background no widget covers.
constexpr int kBackgroundPlaces[][2] = {{20, 300}, {420, 380}, {780, 580}, {600, 250}};

bool writeSmokeSave() {
    SaveHeader header;
    Image32 picture(Point(280, 165));
    picture.rect(Rect(0, 0, 280, 165), kThumbnailColour, true, nullptr);
    if (!header.setThumbnails(picture)) return false;
    header.leaderName = "Smoke";
    Ref<File> file = fileManager().openRef(String("/c:/smoke.sav"), 2);
    if (!file) return false;
    BOStream out(true, file.get());
    return header.write(out) && file->commit();
}

class SaveLoadSmokeTest : public apptest::AppFixture {};

TEST_F(SaveLoadSmokeTest, f3ShowsTheSaveScreenWithASavesSmallPictureInItsRow) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 2, screenprobe::kHeight - 2);

    std::atomic<bool> saveWritten{false};
    bool tookShot = false;
    FittedShot shot;
    const programrun::User user = [&](const std::atomic<bool>& ended) {
        std::uint32_t pixel = 0;
        for (int wait = 0; wait < 600 && !ended; ++wait) {
            if (platform::xtest::screenPixel(kExitProbe[0], kExitProbe[1], pixel) && pixel != 0) break;
            platform::sleepMs(50);
        }
        platform::sleepMs(300);
        platform::xtest::pressKey(0xFFC0);  // F3
        platform::sleepMs(1000);
        tookShot = shot.take();
        platform::xtest::pressKey(0xFF1B);  // Escape closes the screen, then quits the title menu
        platform::sleepMs(300);
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(100);
        }
    };

    int backgroundMatches = 0, thumbnailMatches = 0;
    bool backgroundRead = false;
    setFrontEndForTests([&](WWindowManager* windows) {
        setFrontEndForTests(nullptr);
        saveWritten = writeSmokeSave();
        runFrontEnd(windows);
        if (!tookShot) return;
        PictureSample background("gui/back/saveload.zar");
        if (!background.image) return;
        backgroundRead = true;
        for (const auto& p : kBackgroundPlaces)
            backgroundMatches +=
                channelDistance(shot.at(p[0], p[1]), background.at(p[0], p[1])) <= kPictureTolerance ? 1 : 0;
        for (const auto& p : kThumbnailPlaces)
            thumbnailMatches += channelDistance(shot.at(p[0], p[1]), kThumbnailColour) <= kPictureTolerance ? 1 : 0;
    });
    programrun::run(programrun::starterData(), user);

    ASSERT_TRUE(saveWritten) << "the save could not be made";
    ASSERT_TRUE(tookShot);
    ASSERT_TRUE(backgroundRead) << "the background of the data could not be read";
    EXPECT_EQ(backgroundMatches, 4) << "the screen's background";
    EXPECT_EQ(thumbnailMatches, 3) << "the save's small picture in its row";
}

}  // namespace
