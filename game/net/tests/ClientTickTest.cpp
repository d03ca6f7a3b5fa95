// The client's tick over a local server: the World's frame runs on the
// injected clock only, and the replay screenshots land in their folder. The
// numbers a game draws on a tick do not hang on the calendar.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/HeadlessDisplay.h"
#include "engine/filemanager/FileManager.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/MemoryNetwork.h"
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

/// The World's state checksum after each tick, with one frame a tick from a
/// local server (interval 0) or a frame every `interval` ticks from a network
/// host whose calendar starts at `calendar` and moves on a second a tick.
std::vector<std::uint32_t> checksumsOfTicks(std::int32_t interval, std::int32_t ticks, std::int64_t calendar = 0) {
    worldtest::ScopedWorld world;
    Client client;
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    std::unique_ptr<Server> server;
    if (interval == 0) {
        server = std::make_unique<LocalServer>(client);
    } else {
        server = std::make_unique<Server>();
        server->addNetwork(testsupport::MemoryNetwork::create(hub).get());
        server->hostSession(String("test"), 0, String());
        server->frameInterval = interval;
        server->clock = [&world, calendar] { return calendar + world->tickCount; };
        server->running = true;
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        client.server = server.get();
        server->poll();
        client.poll();
    }
    client.started = true;
    client.singleStep = true;
    // This World is not spawned through the client: its players keep network id 0.
    client.ownPlayerId = 0;
    world->lastFrameTime = 0;
    std::vector<std::uint32_t> checksums;
    for (std::int32_t i = 0; i < ticks * 4 && world->tickCount < ticks; ++i) {
        const std::int32_t before = world->tickCount;
        now += 70;
        client.tick();
        if (world->tickCount != before) checksums.push_back(world->stateChecksum());
    }
    if (interval != 0) client.detachNetwork();
    return checksums;
}

TEST(FrameSeedTest, aNetworkGameDrawsTheSameNumbersOnEachTickWhenEverItIsPlayed) {
    constexpr std::int32_t kTicks = 40;
    const std::vector<std::uint32_t> first = checksumsOfTicks(4, kTicks, 1700000000);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kTicks));
    EXPECT_EQ(checksumsOfTicks(4, kTicks, 1800000123), first);
}

TEST(FrameSeedTest, aNetworkGameWithAFrameEachTickDrawsTheNumbersOfALocalGame) {
    constexpr std::int32_t kTicks = 40;
    EXPECT_EQ(checksumsOfTicks(1, kTicks, 1700000000), checksumsOfTicks(0, kTicks));
}

}  // namespace
