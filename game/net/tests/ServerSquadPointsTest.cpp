// The server's count of a squad against the game's points: a squad above
// them reaches every machine as an empty one, with a warning; one within
// them passes unchanged; the count leaves the host's World as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/net/Client.h"
#include "game/net/Server.h"
#include "game/net/SquadCost.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/NetTestSupport.h"
#include "game/world/CurrentWorld.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/game/StarterData.h"

namespace {

using gamemessages::Bytes;

const char* const kReadyMade[] = {"entities/mplayer/mp_br01.chr", "entities/mplayer/mp_hf02.chr",
                                  "entities/mplayer/mp_hm04.chr"};

class ServerSquadPointsTest : public ::testing::Test {
protected:
    ServerSquadPointsTest() {
        nettest::hostOn(server, hub);
        sink.join(hub);
        server.poll();
        sink.poll();
        PlayerInfo info;
        info.setName(String("Ann"));
        playerinfo::lobbyReady(info) = 1;
        send(gamemessages::playerSetup(info));
        server.startGame(true);
        sink.poll();
    }
    ~ServerSquadPointsTest() override { sink.detachNetwork(); }

    void send(const Bytes& message) {
        sink.send(message.data(), static_cast<std::uint32_t>(message.size()), true);
        server.poll();
        sink.poll();
    }
    /// The points of the first ready-made characters, counted in a World of the test's own.
    static std::int64_t readyMadePoints(std::size_t count = std::size(kReadyMade)) {
        auto counting = std::make_unique<World>();
        std::int64_t points = 0;
        const CurrentWorld current(counting.get());
        for (std::size_t i = 0; i < count; ++i) {
            Entity* member = liveEntity(loadCharacterFile(String(kReadyMade[i]), 0));
            EXPECT_NE(member, nullptr) << kReadyMade[i];
            if (member == nullptr) continue;
            points += squadcost::memberCost(*member);
            member->remove();
        }
        counting->flushDeletedEntities();
        counting.reset();
        return points;
    }
    static Bytes squadMessage() {
        wire::Writer out;
        out.i32(gamemessages::SetupStrings).i32(1).i32(static_cast<std::int32_t>(std::size(kReadyMade)));
        for (const char* path : kReadyMade) {
            std::vector<std::uint8_t> blob{1, 0, 0, 0, 0};
            const std::string text(path);
            wire::putU32(blob.data() + 1, static_cast<std::uint32_t>(text.size()));
            blob.insert(blob.end(), text.begin(), text.end());
            out.i32(static_cast<std::int32_t>(blob.size())).raw(blob.data(), blob.size());
        }
        return std::move(out.bytes);
    }
    /// The squad the SetupStrings message gives the player: its blob count.
    std::int32_t spawnedBlobs() const {
        std::vector<Bytes> strings;
        for (auto it = sink.messages.rbegin(); it != sink.messages.rend(); ++it)
            if (gamemessages::parseSetupStrings(it->data(), it->size(), strings)) break;
        if (strings.size() != 1 || strings[0].size() < 8) return -1;
        return static_cast<std::int32_t>(wire::getU32(strings[0].data() + 4));
    }

    worldtest::ScopedWorld world;
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    Server server;
    nettest::MessageSink sink;

private:
    // The rule tables a network game loads: the characters' worth as in a game.
    gametest::StarterData starterData_;
};

TEST_F(ServerSquadPointsTest, aSquadAboveTheGamesPointsSpawnsEmptyWithAWarningAndOneWithinThemWhole) {
    const std::int64_t points = readyMadePoints();
    ASSERT_GT(points, 0) << "the ready-made characters are worth something";
    struct Case {
        std::int64_t gamePoints;
        std::int32_t blobs;
        bool warned;
    };
    for (const Case& c : {Case{points, 3, false}, Case{points - 1, 0, true}}) {
        SCOPED_TRACE(c.gamePoints);
        server.resetLobby();
        server.settings.gamePoints = static_cast<std::int32_t>(c.gamePoints);
        server.settings.maxSquadMembers = 6;
        server.startGame(true);
        sink.messages.clear();
        testsupport::WarningCapture warnings;
        send(squadMessage());
        EXPECT_EQ(spawnedBlobs(), c.blobs);
        EXPECT_EQ(warnings.contains("refused"), c.warned);
    }
}

TEST_F(ServerSquadPointsTest, aMemberBeyondTheSquadSizeSpawnsNowhereAndCountsNothing) {
    const std::int64_t firstTwo = readyMadePoints(2);
    ASSERT_LT(firstTwo, readyMadePoints()) << "the third is worth something";
    server.settings.maxSquadMembers = 2;
    server.settings.gamePoints = static_cast<std::int32_t>(firstTwo);
    testsupport::WarningCapture warnings;
    send(squadMessage());
    EXPECT_EQ(spawnedBlobs(), 3) << "sent on whole; every machine spawns the first two";
    EXPECT_FALSE(warnings.contains("refused"));
}

TEST_F(ServerSquadPointsTest, countingLeavesTheHostsWorldWithoutAnEntityASerialOrADraw) {
    const std::size_t tableSize = world->table().size();
    const std::int32_t entities = world->countEntities();
    const std::uint32_t seed = world->random.seed;
    const std::int32_t checksum = world->stateChecksum();
    server.settings.gamePoints = 1;
    send(squadMessage());
    EXPECT_EQ(spawnedBlobs(), 0);
    EXPECT_EQ(theWorld, &*world) << "the host's World is current again";
    EXPECT_EQ(world->table().size(), tableSize);
    EXPECT_EQ(world->countEntities(), entities);
    EXPECT_EQ(world->random.seed, seed);
    EXPECT_EQ(world->stateChecksum(), checksum);
}

}  // namespace
