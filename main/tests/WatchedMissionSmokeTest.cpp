// The program as a user runs it with -mission and a display, on a private X
// server: the generated skirmish shows in the window while it runs, the view
// on the first living character, the characters drawn where they stand and
// moving between two screenshots; Escape ends it and the result line is
// printed. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/core/missions/generator/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/net/Client.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using screenprobe::isOutline;
using screenprobe::kHeight;
using screenprobe::kWidth;
using testsupport::EnvironmentScope;

/// The box around the screen's centre where the followed character stands.
constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;
constexpr int kStandLeft = kCentreX - 40, kStandRight = kCentreX + 40;
constexpr int kStandTop = kCentreY - 70, kStandBottom = kCentreY + 20;

struct Screenshot {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

int outlinePixels(const Screenshot& shot, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) n += isOutline(shot.at(x, y)) ? 1 : 0;
    }
    return n;
}

class WatchedMissionSmokeTest : public apptest::AppFixture {
protected:
    /// Writes the generated skirmish under a folder of the drive; answers the folder.
    std::filesystem::path writeSkirmish() {
        const std::filesystem::path root = drive.path() / "watched";
        skirmishgen::Options options;
        std::filesystem::create_directories(root / "missions");
        std::ofstream(root / options.speechFile.c_str(), std::ios::binary) << skirmishgen::speechText();
        // The characters' sprite is the starter data's.
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        const Dictionary::FileOpener previous = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        registerEntityClasses();
        std::string bytes;
        {
            World world;
            bytes = skirmishgen::missionBytes(world, options);
            missiongen::removeAllEntities(world);
        }
        Dictionary::setFileOpener(previous);
        fileManager().resetForTests();
        std::ofstream(root / "missions" / "skirmish.mis", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes.empty() ? std::filesystem::path() : root;
    }
};

TEST_F(WatchedMissionSmokeTest, theRunningSkirmishShowsItsCharactersWhereTheyStandAndTheyMove) {
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay display;  // 1024 x 768, no window manager
    if (!display.running()) GTEST_SKIP() << display.problem();
    const std::filesystem::path folder = writeSkirmish();
    ASSERT_FALSE(folder.empty());
    EnvironmentScope backend("QEL_BACKEND", "sdl");
    // Under CI the view would not stay open; this run ends by Escape.
    EnvironmentScope ci("CI", nullptr);
    platform::resetWindowBackendForTests();

    // A few ticks in, the first side walks towards the other: the view follows its first character.
    constexpr std::int32_t kOrderTick = 10;
    std::atomic<bool> ordered{false};
    setWatchedFrameHookForTests([&ordered](Client& client) {
        if (ordered || theWorld == nullptr || theWorld->tickCount < kOrderTick) return;
        for (const Player& player : theWorld->players) {
            if (player.index != 1) continue;
            for (EntityHandle member : player.squad) {
                Entity* entity = theWorld->lookup(member);
                if (entity == theWorld->getNullEntity()) continue;
                client.queueMoveTo(member, entity->worldPosition() + Vector3(0.0f, 0.0f, 30.0f), 0);
            }
        }
        ordered = true;
    });

    std::atomic<bool> ended{false};
    Screenshot first, second;
    bool shotFirst = false, shotSecond = false;
    std::thread user([&] {
        // The pointer away from the characters and from the scrolling edges.
        platform::xtest::movePointer(kWidth - 100, kHeight - 100);
        // The followed character is drawn once the run shows the map.
        for (int wait = 0; wait < 1200 && !ended; ++wait) {
            Screenshot shot;
            if (ordered && platform::xtest::screenImage(shot.pixels, shot.width, shot.height) && shot.width == kWidth &&
                outlinePixels(shot, kStandLeft, kStandTop, kStandRight, kStandBottom) > 0)
                break;
            platform::sleepMs(100);
        }
        platform::sleepMs(1500);
        shotFirst = platform::xtest::screenImage(first.pixels, first.width, first.height);
        platform::sleepMs(2000);
        shotSecond = platform::xtest::screenImage(second.pixels, second.width, second.height);
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(200);
        }
    });
    const std::string search = folder.string() + ";" + QEL_STARTER_DATA;
    const std::vector<String> arguments =
        makeArgumentList(8, std::vector<const char*>{"qel", "-path", search.c_str(), "-nosound", "-mission",
                                                     "missions/skirmish.mis", "-ticks", "100000"}
                                .data());
    programMain(arguments);
    ended = true;
    user.join();
    setWatchedFrameHookForTests({});
    platform::resetWindowBackendForTests();

    EXPECT_TRUE(ordered);
    ASSERT_TRUE(shotFirst && shotSecond);
    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(second.width, kWidth);
    // The followed character stands at the view's centre in both.
    EXPECT_GT(outlinePixels(first, kStandLeft, kStandTop, kStandRight, kStandBottom), 20);
    EXPECT_GT(outlinePixels(second, kStandLeft, kStandTop, kStandRight, kStandBottom), 20);
    // It walks, so the ground scrolls under it and the others move on the screen.
    int changed = 0, outlineMoved = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            changed += first.at(x, y) != second.at(x, y) ? 1 : 0;
            const bool inStand = x >= kStandLeft && x < kStandRight && y >= kStandTop && y < kStandBottom;
            if (!inStand && isOutline(first.at(x, y)) != isOutline(second.at(x, y))) ++outlineMoved;
        }
    }
    EXPECT_GT(changed, kWidth * kHeight / 4);
    EXPECT_GT(outlineMoved, 40);

    bool followed = false, resultLine = false;
    for (const std::string& line : logLines()) {
        if (line.find("Mission view: follows the first living character") != std::string::npos) followed = true;
        if (line.rfind("Mission missions/skirmish.mis: tick ", 0) == 0) resultLine = true;
    }
    EXPECT_TRUE(followed);
    EXPECT_TRUE(resultLine);
}

}  // namespace
