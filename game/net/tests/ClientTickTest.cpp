// The client's tick over a local server: the World's frame runs on the
// injected clock only, and the replay screenshots land in their folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/display/HeadlessDisplay.h"
#include "engine/filemanager/FileManager.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

class ClientTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.started = true;
        // This World is not spawned through the client: its players keep network id 0.
        client.ownPlayerId = 0;
        client.clock = [this] { return now; };
        world->lastFrameTime = 0;
    }

    worldtest::ScopedWorld world;
    Client client;
    LocalServer server{client};
    std::int64_t now = 0;
};

TEST_F(ClientTickTest, theWorldRunsOnTheInjectedClockWithFramesFromTheLocalServer) {
    // Ten frames 35 ms apart: a tick each 70 ms, the first at once.
    for (int i = 0; i < 10; ++i) {
        now += 35;
        client.tick();
    }
    EXPECT_EQ(world->tickCount, 5);
    EXPECT_EQ(world->lastFrameTime, 350);
    EXPECT_EQ(client.nextFrameTick, 5) << "the frame of tick 4 named the next";
    EXPECT_EQ(client.recording.frames.size(), 4u) << "ticks 1 to 4 ran frames; tick 0 needed none";
    // No frame: the world stands still.
    client.tick();
    EXPECT_EQ(world->lastFrameTime, 350);
}

TEST_F(ClientTickTest, eachDisplayedFrameWritesAReplayScreenshotWhenAsked) {
    testsupport::TempDrive drive;
    fileManager().resetForTests();
    fileManager().setSearchPath(String(drive.path().string().c_str()));
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(640, 480, 0));
    client.display = display.get();
    client.singleStep = true;
    now += 70;
    client.tick();
    EXPECT_FALSE(drive.exists("screenshots/replay/replay0001.bmp")) << "not asked";
    client.screenshotEachFrame = true;
    for (int i = 0; i < 2; ++i) {
        now += 70;
        client.tick();
    }
    ASSERT_TRUE(drive.exists("screenshots/replay/replay0002.bmp"));
    ASSERT_TRUE(drive.exists("screenshots/replay/replay0003.bmp"));
    const std::string bytes = drive.read("screenshots/replay/replay0003.bmp");
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_GT(bytes.size(), 640u * 480u);
    fileManager().resetForTests();
}

}  // namespace
